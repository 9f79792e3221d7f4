#pragma once

#include "media/AudioClock.h"
#include "media/AudioOutput.h"
#include "media/Decoder.h"
#include "media/MediaPlayer.h"
#include "media/MonotonicClock.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace zuvalo {

// The media player: streams a decoder into an audio output and reports the audio clock as the
// position. All public calls are made on the UI thread; render() runs on the output's thread
// and shares with the UI only atomics and the lock-free clock.
class AudioPlayer final : public MediaPlayer, private AudioOutput::Source {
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
    std::int32_t length() const override;

    // Measurement aids for tests and benchmarks. ------------------------------------------
    // The unrounded position in frames of the track, and the rate the output runs at.
    double positionFrames() const noexcept;
    int sampleRate() const noexcept { return m_format.sampleRate; }
    const AudioOutput::Format& outputFormat() const noexcept { return m_format; }

    // One device report: at `ns` the device had consumed `consumedFrame` frames of the track.
    struct Report {
        std::int64_t ns;
        double consumedFrame;
    };
    // Keeps the first `capacity` reports of the next play (0 keeps none). Call while stopped.
    void recordReports(std::size_t capacity);
    // The reports kept so far. Call while stopped.
    std::vector<Report> reports() const;

private:
    void render(float* out, std::size_t frames, AudioOutput::Progress progress) noexcept override;
    void requireOpen() const;
    void reconnect();
    std::int32_t toMs(double frames) const noexcept;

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

    // Set by the UI thread while the output is paused; used by render().
    std::int64_t m_startFrame = 0;
    std::int64_t m_written = 0;
    std::vector<float> m_scratch;
    std::vector<Report> m_reports;
    std::size_t m_reportCount = 0;
};

} // namespace zuvalo
