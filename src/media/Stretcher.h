#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zuvalo {

// Plays stereo song frames slower than the music's own speed: for every `num` song frames fed,
// `den` output frames come out (after its start delay). Used by one thread at a time, the
// decoding thread while playing; start() may allocate, feed() and take() should not.
class Stretcher {
public:
    virtual ~Stretcher() = default;

    // Starts afresh for a play at `num`/`den` of the music's speed (1/4, 1/2, 3/4).
    virtual void start(std::int64_t num, std::int64_t den) = 0;
    // Song frames to feed before the play's first frame, the audio before the cursor, as one
    // feed() right after start().
    virtual std::size_t startPad() const = 0;
    // Output frames that come out, once the pad is fed, before the one carrying the play's first
    // song frame (as it is heard: a beat's onset): they are dropped.
    virtual std::size_t startDelay() const = 0;
    // Song frames to feed next (the same block size on every call after the pad).
    virtual std::size_t framesWanted() const = 0;
    // Feeds `frames` interleaved stereo song frames.
    virtual void feed(const float* in, std::size_t frames) = 0;
    // Takes up to `frames` interleaved stereo output frames into `out`; returns how many.
    virtual std::size_t take(float* out, std::size_t frames) = 0;
};

// Keeps the pitch: Rubber Band's R3 engine in real-time mode. `rate` in frames per second.
std::unique_ptr<Stretcher> CreatePitchKeepingStretcher(int rate);
// Tape speed: resampled, the pitch follows the speed; exact in time by construction.
std::unique_ptr<Stretcher> CreateTapeStretcher();

} // namespace zuvalo
