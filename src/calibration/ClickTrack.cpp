/*
 * Builds the click track in memory and saves it as a sound file. RenderClickTrack copies
 * TickMixer's click into silence at each click time, and WriteClickTrack doubles those mono
 * samples into stereo frames for libsndfile. The times come from ClickTimeMs, which also decides
 * when a CalibrationRun ends.
 */
#include "calibration/ClickTrack.h"

#include "base/Error.h"
#include "media/TickMixer.h"

#include <sndfile.h>

#include <algorithm>
#include <cstddef>

namespace zuvalo::calibration {
namespace {

// An accent is the same click, this much louder (the plain click is at half scale).
constexpr float kAccentGain = 1.8F;

} // namespace

std::vector<float> RenderClickTrack(int rate) {
    TickMixer ticks;
    ticks.setRate(rate);
    const std::vector<float>& click = ticks.click();
    std::vector<float> samples(static_cast<std::size_t>(FrameForMs(kClickTrackMs, rate)), 0.0F);
    for (int i = 0; i < kClicks; ++i) {
        const auto first = static_cast<std::size_t>(FrameForMs(ClickTimeMs(i), rate));
        const float gain = IsAccented(i) ? kAccentGain : 1.0F;
        // Cuts a click that would run past the end. The subtraction cannot wrap, as the last click
        // starts at 20500 ms in a track of 21500 ms.
        const std::size_t frames = std::min(click.size(), samples.size() - first);
        for (std::size_t k = 0; k < frames; ++k) {
            samples[first + k] = click[k] * gain;
        }
    }
    return samples;
}

void WriteClickTrack(const std::string& path) {
    const std::vector<float> mono = RenderClickTrack(kClickTrackRate);
    std::vector<float> stereo(mono.size() * 2);
    for (std::size_t i = 0; i < mono.size(); ++i) {
        // Frames are interleaved: mono sample 3 fills stereo samples 6 and 7.
        stereo[2 * i] = mono[i];
        stereo[2 * i + 1] = mono[i];
    }
    SF_INFO info{};
    info.samplerate = kClickTrackRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        throw Error("The click track cannot be written to " + path + ": " + sf_strerror(nullptr));
    }
    const auto frames = static_cast<sf_count_t>(mono.size());
    const sf_count_t written = sf_writef_float(file, stereo.data(), frames);
    // Read before sf_close, which frees the handle the text is asked of.
    const std::string why = sf_strerror(file);
    // A failed write can show as missing frames or only on closing, so both are checked; sf_close
    // stands first so that it runs either way.
    if (sf_close(file) != 0 || written != frames) {
        throw Error("The click track cannot be written to " + path + ": " + why);
    }
}

} // namespace zuvalo::calibration
