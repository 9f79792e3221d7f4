#pragma once

#include "media/Decoder.h"
#include "media/FrameRing.h"
#include "media/StretchStage.h"
#include "media/Stretcher.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zuvalo {

// How fast a play goes: `num`/`den` of the music's speed through `stretcher` (which must outlive
// the play), or the music as it is when the two are equal or there is no stretcher.
struct PlaySpeed {
    std::int64_t num = 1;
    std::int64_t den = 1;
    Stretcher* stretcher = nullptr;
    bool slowed() const noexcept { return stretcher != nullptr && num != den; }
};

// Decodes a track ahead of the sound output on a thread of its own, into a ring the output's
// callback only copies from: a slow decode or a cold disk read never holds up the callback.
//
// Frames go into the ring as stereo; past the point where the decoder gives out (a damaged
// file), the track plays on as silence up to its length. A start at a slower speed goes through
// a stretcher on the decoding thread: the ring then holds the output frames, whose song frames
// the start's SongFrameMap tells.
//
// Threads: restart() and waitFull() on the UI thread, with the reader stopped for restart();
// take() on the audio thread. The reader tells frames of the current start from those of an
// earlier one by a generation number, so a restart that has not finished when the reader
// runs again is never heard as stale frames.
class DecodeAhead {
public:
    // `decoder` must outlive this object, which uses it from its own thread from now on.
    DecodeAhead(Decoder& decoder, std::int64_t lengthFrames, std::size_t capacityFrames);
    ~DecodeAhead();
    DecodeAhead(const DecodeAhead&) = delete;
    DecodeAhead& operator=(const DecodeAhead&) = delete;

    // Decoding goes on from `frame` (decoding from the start begins on construction). Returns
    // once `prefill` frames (or the rest of the track) are ready, or false when `limit` passes
    // first.
    bool restart(std::int64_t frame, std::size_t prefill, std::chrono::milliseconds limit,
                 const PlaySpeed& speed = PlaySpeed{});

    // Copies up to `frames` stereo frames of the track into `out` and returns how many: fewer
    // only when the decoding has not kept up or the track has ended. Never blocks.
    std::size_t take(float* out, std::size_t frames) noexcept;

    // Returns once the ring is full or holds the rest of the track, or false after `limit`.
    // Lets a test's hand-driven device run faster than real time.
    bool waitFull(std::chrono::milliseconds limit);

private:
    void post(std::int64_t frame);
    void run();
    std::int64_t begin(std::int64_t frame, std::uint64_t generation, const PlaySpeed& speed);
    std::size_t decodeSome();
    bool readyFor(std::uint64_t generation, std::size_t frames) const;
    bool full() const noexcept;

    Decoder& m_decoder;
    const std::int64_t m_length;
    FrameRing m_ring;
    std::vector<float> m_decoded; // the decoder's own channels, one piece at a time
    std::vector<float> m_stereo;

    std::mutex m_mutex;
    std::condition_variable m_wake;    // to the decoding thread: a restart or a quit
    std::condition_variable m_decodes; // from it: more frames are in the ring
    bool m_quit = false;
    bool m_restartPending = false;
    std::int64_t m_restartFrame = 0;
    PlaySpeed m_restartSpeed;
    std::uint64_t m_generation = 0; // the latest restart asked for

    // Set by the decoding thread under m_mutex; read by the others under m_mutex.
    std::int64_t m_next = 0;   // the track (or, slowed, output) frame it decodes next
    std::int64_t m_end = 0;    // where the start's frames end
    std::uint64_t m_begun = 0; // the generation the ring holds
    bool m_silent = false;     // the decoding thread's: the seek failed, silence to the end
    std::unique_ptr<StretchStage> m_stage; // the decoding thread's, while slowed

    // The reader's.
    std::atomic<std::uint64_t> m_published{0}; // the generation the ring holds, for the reader
    std::atomic<std::uint64_t> m_expected{0};  // the generation the reader wants
    std::atomic<bool> m_taken{false};          // it has taken frames of that generation

    std::thread m_thread; // started last, once the first start is posted
};

} // namespace zuvalo
