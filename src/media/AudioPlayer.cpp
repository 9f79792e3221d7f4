#include "media/AudioPlayer.h"

#include "base/Error.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zuvalo {

namespace {
constexpr std::size_t kScratchFrames = 1024;
}

AudioPlayer::AudioPlayer(std::unique_ptr<AudioOutput> output, const MonotonicClock& clock,
                         DecoderOpener openDecoder)
    : m_output(std::move(output))
    , m_clock(clock)
    , m_openDecoder(std::move(openDecoder)) {}

AudioPlayer::~AudioPlayer() {
    close();
}

void AudioPlayer::open() {
    close();
    std::unique_ptr<Decoder> decoder = m_openDecoder(m_fileName);
    AudioOutput::Format format;
    try {
        format = m_output->open(decoder->sampleRate(), *this);
    } catch (const Error& e) {
        throw Error("Cannot play \"" + m_fileName + "\": " + e.what());
    }
    if (format.sampleRate != decoder->sampleRate() || format.periodFrames <= 0) {
        m_output->close();
        throw Error("Cannot play \"" + m_fileName +
                    "\": the audio output does not take its sample rate");
    }
    m_format = format;
    m_scratch.assign(kScratchFrames * static_cast<std::size_t>(decoder->channels()), 0.0F);
    m_lengthFrames.store(decoder->lengthFrames());
    m_decoder = std::move(decoder);
    m_audioClock.setTuning(AudioClock::tuningForJitter(format.reportJitterSeconds));
    m_audioClock.setNominalRate(format.sampleRate);
    m_audioClock.reset(0);
    m_startFrame = 0;
    m_written = 0;
    m_playing = false;
    m_open = true;
}

void AudioPlayer::play() {
    requireOpen();
    if (m_output->lost()) {
        reconnect();
    }
    const std::int64_t length = m_lengthFrames.load();
    const double here = positionFrames();
    if (m_playing) {
        if (here < static_cast<double>(length)) {
            return;
        }
        m_output->pause();
        m_playing = false;
    }
    const std::int64_t start =
        here >= static_cast<double>(length) ? 0 : static_cast<std::int64_t>(std::floor(here));
    try {
        m_decoder->seek(start);
    } catch (const Error&) {
        // The decoder then yields nothing and the track plays on as silence; playback
        // failures are not reported.
    }
    m_startFrame = start;
    m_written = 0;
    m_reportCount = 0;
    m_audioClock.reset(static_cast<double>(start));
    m_playing = true;
    m_output->resume();
}

// The sound server went away: the position stays where the sound stopped, and playing on needs
// a server that answers again.
void AudioPlayer::reconnect() {
    if (m_playing) {
        m_audioClock.hold(m_clock.now());
        m_playing = false;
    }
    try {
        const AudioOutput::Format format = m_output->open(m_decoder->sampleRate(), *this);
        if (format.sampleRate != m_decoder->sampleRate() || format.periodFrames <= 0) {
            m_output->close();
            throw Error("the audio output does not take its sample rate");
        }
        m_format = format;
    } catch (const Error& e) {
        throw Error("Cannot play \"" + m_fileName + "\": the sound server has gone away (" +
                    e.what() + ")");
    }
}

void AudioPlayer::stop() {
    requireOpen();
    if (m_playing) {
        m_output->pause();
        m_audioClock.hold(m_clock.now());
        m_playing = false;
    }
}

void AudioPlayer::close() noexcept {
    if (!m_open) {
        return;
    }
    m_output->close();
    m_decoder.reset();
    m_open = false;
    m_playing = false;
    m_lengthFrames.store(0);
    m_audioClock.reset(0);
}

std::int32_t AudioPlayer::position() const noexcept {
    return m_open ? toMs(positionFrames()) : 0;
}

std::int32_t AudioPlayer::length() const {
    requireOpen();
    return toMs(static_cast<double>(m_lengthFrames.load()));
}

double AudioPlayer::positionFrames() const noexcept {
    return std::min(m_audioClock.frames(m_clock.now()),
                    static_cast<double>(m_lengthFrames.load(std::memory_order_relaxed)));
}

void AudioPlayer::recordReports(std::size_t capacity) {
    m_reports.assign(capacity, Report{0, 0});
    m_reportCount = 0;
}

std::vector<AudioPlayer::Report> AudioPlayer::reports() const {
    return {m_reports.begin(), m_reports.begin() + static_cast<std::ptrdiff_t>(m_reportCount)};
}

void AudioPlayer::requireOpen() const {
    if (!m_open) {
        throw Error(kNoDeviceOpen);
    }
}

std::int32_t AudioPlayer::toMs(double frames) const noexcept {
    if (m_format.sampleRate <= 0 || frames <= 0) {
        return 0;
    }
    const double ms = std::floor(frames * 1000.0 / m_format.sampleRate);
    return static_cast<std::int32_t>(
        std::min(ms, static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

void AudioPlayer::render(float* out, std::size_t frames, AudioOutput::Progress progress) noexcept {
    const double consumed = static_cast<double>(m_startFrame) + progress.playedFrames;
    m_audioClock.observe(progress.now, consumed);
    if (m_reportCount < m_reports.size()) {
        m_reports[m_reportCount++] = Report{progress.now.count(), consumed};
    }

    const auto channels = static_cast<std::size_t>(m_decoder->channels());
    const std::int64_t length = m_lengthFrames.load(std::memory_order_relaxed);
    std::size_t done = 0;
    while (done < frames) {
        const std::int64_t left =
            length - (m_startFrame + m_written + static_cast<std::int64_t>(done));
        if (left <= 0) {
            std::fill(out + 2 * done, out + 2 * frames, 0.0F);
            break;
        }
        const std::size_t wanted =
            std::min({frames - done, kScratchFrames, static_cast<std::size_t>(left)});
        const std::size_t got = m_decoder->read(m_scratch.data(), wanted);
        float* target = out + 2 * done;
        for (std::size_t i = 0; i < got; ++i) {
            const float* frame = m_scratch.data() + i * channels;
            target[2 * i] = frame[0];
            target[2 * i + 1] = channels > 1 ? frame[1] : frame[0];
        }
        std::fill(target + 2 * got, target + 2 * wanted, 0.0F);
        done += wanted;
    }
    m_written += static_cast<std::int64_t>(frames);
}

} // namespace zuvalo
