#include "media/AudioPlayer.h"

#include "base/Error.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zuvalo {

namespace {
// How far ahead the music is decoded: a second rides out any hiccup of the decoding thread.
constexpr double kAheadSeconds = 1.0;
// How long play() waits for the first periods to be decoded. Beyond that the output starts
// anyway and plays silence, which the position leaves out, until the music arrives.
constexpr std::chrono::milliseconds kPrefillLimit{250};
constexpr double kPrefillSeconds = 0.06;
} // namespace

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
    m_ticks.setRate(format.sampleRate);
    m_lengthFrames.store(decoder->lengthFrames());
    m_decoder = std::move(decoder);
    m_pitchKeeping = CreatePitchKeepingStretcher(format.sampleRate);
    m_tape = CreateTapeStretcher();
    m_ahead = std::make_unique<DecodeAhead>(
        *m_decoder, m_decoder->lengthFrames(),
        std::max(static_cast<std::size_t>(kAheadSeconds * format.sampleRate),
                 4 * static_cast<std::size_t>(format.periodFrames)));
    m_audioClock.setTuning(
        AudioClock::tuningForJitter(format.reportJitterSeconds, format.straysLeftOut));
    m_audioClock.setNominalRate(format.sampleRate);
    m_clockRate = format.sampleRate;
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
        pauseOutput();
        m_playing = false;
    }
    startAt(here >= static_cast<double>(length) ? 0 : static_cast<std::int64_t>(std::floor(here)));
}

// Starts the paused output at track frame `start`.
void AudioPlayer::startAt(std::int64_t start) {
    // Enough for the output's first request: a sound server fills its whole buffer at once.
    const auto prefill = std::max(2 * static_cast<std::size_t>(m_format.periodFrames),
                                  static_cast<std::size_t>(kPrefillSeconds * m_format.sampleRate));
    PlaySpeed speed = m_speed;
    speed.stretcher = m_keepPitch ? m_pitchKeeping.get() : m_tape.get();
    m_ahead->restart(start, prefill, kPrefillLimit, speed);
    m_startFrame = start;
    m_map = speed.slowed() ? SongFrameMap{start, speed.num, speed.den} : SongFrameMap{start, 1, 1};
    // The clock runs in song frames: at a slower speed fewer of them pass each second.
    const double songRate =
        static_cast<double>(m_format.sampleRate * m_map.num) / static_cast<double>(m_map.den);
    if (songRate != m_clockRate) {
        m_audioClock.setNominalRate(songRate);
        m_clockRate = songRate;
    }
    m_written = 0;
    m_taken = 0;
    m_silence.clear();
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
        m_ticks.audioStopped();
    } catch (const Error& e) {
        throw Error("Cannot play \"" + m_fileName + "\": the sound server has gone away (" +
                    e.what() + ")");
    }
}

void AudioPlayer::stop() {
    requireOpen();
    if (m_playing) {
        pauseOutput();
        m_audioClock.hold(m_clock.now());
        m_playing = false;
    }
}

void AudioPlayer::seek(std::int32_t ms) {
    requireOpen();
    const std::int64_t frame =
        std::clamp<std::int64_t>(FrameForMs(ms, m_format.sampleRate), 0, m_lengthFrames.load());
    const bool playing = m_playing;
    if (playing) {
        pauseOutput();
        m_playing = false;
    }
    m_audioClock.reset(static_cast<double>(frame));
    if (playing) {
        if (m_output->lost()) {
            reconnect();
        }
        // Playing on from the end stays at the end, where play() would start again from 0.
        startAt(frame);
    }
}

void AudioPlayer::setPlaybackSpeed(std::int64_t num, std::int64_t den, bool keepPitch) {
    const bool known = (num == 1 && (den == 1 || den == 2 || den == 4)) || (num == 3 && den == 4);
    if (!known) {
        throw Error("Cannot play at " + std::to_string(num) + "/" + std::to_string(den) +
                    " of the music's speed: the speeds are 1/4, 1/2, 3/4 and 1");
    }
    m_speed = PlaySpeed{num, den, nullptr};
    m_keepPitch = keepPitch;
}

void AudioPlayer::setTickTimes(std::vector<std::int32_t> timesMs) {
    m_ticks.setTimes(std::move(timesMs));
}

// Returns once render() has stopped.
void AudioPlayer::pauseOutput() noexcept {
    m_output->pause();
    m_ticks.audioStopped();
}

void AudioPlayer::close() noexcept {
    if (!m_open) {
        return;
    }
    m_output->close();
    m_ticks.audioStopped();
    m_ahead.reset();
    m_decoder.reset();
    m_open = false;
    m_playing = false;
    m_lengthFrames.store(0);
    m_audioClock.reset(0);
}

std::int32_t AudioPlayer::position() const noexcept {
    return m_open ? toMs(positionFrames()) : 0;
}

std::int32_t AudioPlayer::positionAt(std::chrono::nanoseconds instant) const noexcept {
    return m_open ? toMs(framesAt(instant)) : 0;
}

double AudioPlayer::exactPositionAt(std::chrono::nanoseconds instant) const noexcept {
    if (!m_open || m_format.sampleRate <= 0) {
        return 0;
    }
    return std::max(0.0, framesAt(instant) * 1000.0 / m_format.sampleRate);
}

double AudioPlayer::framesAt(std::chrono::nanoseconds instant) const noexcept {
    return std::min(m_audioClock.framesAt(instant, m_clock.now()),
                    static_cast<double>(m_lengthFrames.load(std::memory_order_relaxed)));
}

std::int32_t AudioPlayer::length() const {
    requireOpen();
    return toMs(static_cast<double>(m_lengthFrames.load()));
}

double AudioPlayer::positionFrames() const noexcept {
    return std::min(m_audioClock.frames(m_clock.now()),
                    static_cast<double>(m_lengthFrames.load(std::memory_order_relaxed)));
}

bool AudioPlayer::waitForDecoding(std::chrono::milliseconds limit) {
    return m_ahead == nullptr || m_ahead->waitFull(limit);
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
    // What the device has played, less the silence played in place of the music, is what the
    // listener has heard of the track.
    const double heard = progress.playedFrames - m_silence.silenceIn(progress.playedFrames);
    m_audioClock.observe(progress.now, m_map.songFrameAt(heard));

    const std::size_t got = m_ahead->take(out, frames);
    std::fill(out + 2 * got, out + 2 * frames, 0.0F);
    // The ticks go on the track frames themselves, so each is heard with its song frame, and a
    // gap of silence in place of the music holds the click up as it holds up the music.
    m_ticks.mix(out, got, m_taken, m_map);
    m_taken += static_cast<std::int64_t>(got);
    const std::int64_t missing =
        std::min(static_cast<std::int64_t>(frames - got),
                 m_map.firstOutputFor(m_lengthFrames.load(std::memory_order_relaxed)) - m_taken);
    if (missing > 0) {
        m_silence.add(static_cast<double>(m_written + static_cast<std::int64_t>(got)),
                      static_cast<double>(missing));
        m_underruns.fetch_add(1, std::memory_order_relaxed);
    }
    m_written += static_cast<std::int64_t>(frames);
}

} // namespace zuvalo
