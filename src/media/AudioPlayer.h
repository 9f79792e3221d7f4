#pragma once

#include "media/AudioClock.h"
#include "media/AudioOutput.h"
#include "media/DecodeAhead.h"
#include "media/Decoder.h"
#include "media/MediaPlayer.h"
#include "media/MonotonicClock.h"
#include "media/RatePlayer.h"
#include "media/SeekablePlayer.h"
#include "media/SilenceLog.h"
#include "media/TickMixer.h"
#include "media/TickTrack.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace zuvalo {

// The media player: streams a decoder into an audio output and reports the audio clock as the
// position. All public calls are made on the UI thread; the music is decoded ahead on a thread
// of its own; render() runs on the output's thread, only copies what was decoded, and shares
// with the UI only atomics, the lock-free clock and the tick schedule's lock-free handoff.
class AudioPlayer final : public MediaPlayer,
                          public TickTrack,
                          public SeekablePlayer,
                          public RatePlayer,
                          private AudioOutput::Source {
public:
    using DecoderOpener = std::function<std::unique_ptr<Decoder>(const std::string&)>;

    // `clock` must outlive the player.
    AudioPlayer(std::unique_ptr<AudioOutput> output, const MonotonicClock& clock,
                DecoderOpener openDecoder);
    ~AudioPlayer() override;
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    void setFileName(const std::string& fileName) override { m_fileName = fileName; }
    std::string fileName() const override { return m_fileName; }
    void open() override;
    void play() override;
    void stop() override;
    void close() noexcept override;
    bool isOpen() const noexcept override { return m_open; }
    std::int32_t position() const noexcept override;
    std::int32_t positionAt(std::chrono::nanoseconds instant) const noexcept override;
    double exactPositionAt(std::chrono::nanoseconds instant) const noexcept override;
    std::int32_t length() const override;

    void seek(std::int32_t ms) override;

    // Assist ticks, mixed into the track frames in render(), on by default.
    void setTickTimes(std::vector<std::int32_t> timesMs) override;
    void setTicksEnabled(bool enabled) override { m_ticks.setEnabled(enabled); }
    bool ticksEnabled() const noexcept override { return m_ticks.enabled(); }

    // Plays at `num`/`den` of the music's speed (1/4, 1/2, 3/4 or 1), the pitch kept (Rubber
    // Band) or following the speed (tape), from the next play() or seek(). The position stays
    // the song frame being heard, and the ticks are mixed after the stretch. Throws Error for
    // another speed.
    void setPlaybackSpeed(std::int64_t num, std::int64_t den, bool keepPitch) override;

    // Measurement aids for tests and benchmarks. ------------------------------------------
    // The unrounded position in frames of the track, and the rate the output runs at.
    double positionFrames() const noexcept;
    int sampleRate() const noexcept { return m_format.sampleRate; }
    const AudioOutput::Format& outputFormat() const noexcept { return m_format; }

    // How often the output had to play silence because the decoding had fallen behind.
    std::uint64_t underruns() const noexcept { return m_underruns.load(); }
    // Returns once the music is decoded as far ahead as it goes (false after `limit`), so a
    // hand-driven device can run faster than real time.
    bool waitForDecoding(std::chrono::milliseconds limit = std::chrono::seconds(5));

private:
    void render(float* out, std::size_t frames, AudioOutput::Progress progress) noexcept override;
    void requireOpen() const;
    void reconnect();
    void pauseOutput() noexcept;
    void startAt(std::int64_t start);
    std::int32_t toMs(double frames) const noexcept;
    // The track frame heard at `instant` (no later than the track's end).
    double framesAt(std::chrono::nanoseconds instant) const noexcept;

    std::unique_ptr<AudioOutput> m_output;
    const MonotonicClock& m_clock;
    DecoderOpener m_openDecoder;

    std::string m_fileName;
    std::unique_ptr<Decoder> m_decoder;
    AudioOutput::Format m_format;
    std::atomic<bool> m_open{false};
    bool m_playing = false;
    std::atomic<std::int64_t> m_lengthFrames{0};
    AudioClock m_audioClock{44100};

    // The speed of the next play, and the stretchers it may use (made at open(), used by the
    // decoding thread during a play).
    PlaySpeed m_speed;
    bool m_keepPitch = true;
    std::unique_ptr<Stretcher> m_pitchKeeping;
    std::unique_ptr<Stretcher> m_tape;
    std::unique_ptr<DecodeAhead> m_ahead; // uses m_decoder and the stretchers

    // Set by the UI thread while the output is paused; used by render().
    std::int64_t m_startFrame = 0;
    SongFrameMap m_map;         // the song frame each output frame of the play carries
    double m_clockRate = 0;     // the audio clock's nominal rate, song frames per second
    std::int64_t m_written = 0; // frames handed to the output since play
    std::int64_t m_taken = 0;   // of them, frames of the track
    SilenceLog m_silence;
    TickMixer m_ticks;
    std::atomic<std::uint64_t> m_underruns{0};
};

} // namespace zuvalo
