// Slower with the pitch kept: Rubber Band's R3 engine in real-time mode, one fixed ratio per play.
#include "media/Stretcher.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace zuvalo {

namespace {
// Song frames fed per call after the pad: the same on every call.
constexpr std::size_t kBlockFrames = 512;

// How far ahead of its start delay the engine puts a beat, in output frames, for a time ratio
// (output frames per song frame). Its real-time mode places a transient's onset early by an
// amount that grows with the ratio and hardly with the sample rate. Measured with clicks (the
// onset at a third of the peak, the middle of the few milliseconds by which onsets move with
// where they fall between the engine's hops): 77 and 82 frames at 4/3 (44.1 and 48 kHz), 260 and
// 264 at 2, 979 and 998 at 4. 229 (r - 1) + 33 (r - 1)^2 fits them within 5 frames. Dropped from
// the start delay, it puts what is heard of a beat where the song-frame map says; without it a
// press made on a beat at half speed is written 3 ms of song time early, at a quarter 5.5 ms.
std::size_t TransientLeadFrames(double ratio) {
    const double beyond = std::max(0.0, ratio - 1.0);
    return static_cast<std::size_t>(std::lround(229.0 * beyond + 33.0 * beyond * beyond));
}

class PitchKeepingStretcher final : public Stretcher {
public:
    explicit PitchKeepingStretcher(int rate)
        : m_rate(rate) {}

    // The engine is made at the first start (tens of milliseconds) and reset for later ones
    // (a tenth of a millisecond), so only the first slowed play waits for it.
    void start(std::int64_t num, std::int64_t den) override {
        using RubberBand::RubberBandStretcher;
        const double ratio = static_cast<double>(den) / static_cast<double>(num);
        m_lead = TransientLeadFrames(ratio);
        if (m_stretcher == nullptr) {
            m_stretcher = std::make_unique<RubberBandStretcher>(
                static_cast<std::size_t>(m_rate), 2,
                RubberBandStretcher::OptionProcessRealTime |
                    RubberBandStretcher::OptionEngineFiner |
                    RubberBandStretcher::OptionChannelsTogether,
                ratio, 1.0);
        } else {
            m_stretcher->reset();
            m_stretcher->setTimeRatio(ratio);
        }
        const std::size_t most = std::max(kBlockFrames, m_stretcher->getPreferredStartPad());
        m_stretcher->setMaxProcessSize(most);
        for (auto& channel : m_channels) {
            channel.assign(most, 0.0F);
        }
    }
    std::size_t startPad() const override { return m_stretcher->getPreferredStartPad(); }
    std::size_t startDelay() const override {
        const std::size_t delay = m_stretcher->getStartDelay();
        return delay > m_lead ? delay - m_lead : 0;
    }
    std::size_t framesWanted() const override { return kBlockFrames; }

    void feed(const float* in, std::size_t frames) override {
        for (std::size_t done = 0; done < frames;) {
            const std::size_t piece = std::min(frames - done, m_channels[0].size());
            for (std::size_t i = 0; i < piece; ++i) {
                m_channels[0][i] = in[2 * (done + i)];
                m_channels[1][i] = in[2 * (done + i) + 1];
            }
            const std::array<const float*, 2> input{m_channels[0].data(), m_channels[1].data()};
            m_stretcher->process(input.data(), piece, false);
            done += piece;
        }
    }

    std::size_t take(float* out, std::size_t frames) override {
        std::size_t done = 0;
        while (done < frames) {
            const int available = m_stretcher->available();
            const std::size_t piece =
                std::min({frames - done, static_cast<std::size_t>(std::max(0, available)),
                          m_channels[0].size()});
            if (piece == 0) {
                break;
            }
            const std::array<float*, 2> output{m_channels[0].data(), m_channels[1].data()};
            const std::size_t got = m_stretcher->retrieve(output.data(), piece);
            for (std::size_t i = 0; i < got; ++i) {
                out[2 * (done + i)] = m_channels[0][i];
                out[2 * (done + i) + 1] = m_channels[1][i];
            }
            done += got;
            if (got < piece) {
                break;
            }
        }
        return done;
    }

private:
    int m_rate;
    std::size_t m_lead = 0; // TransientLeadFrames() of this play's ratio
    std::unique_ptr<RubberBand::RubberBandStretcher> m_stretcher;
    std::array<std::vector<float>, 2> m_channels; // one block, a channel at a time
};
} // namespace

std::unique_ptr<Stretcher> CreatePitchKeepingStretcher(int rate) {
    return std::make_unique<PitchKeepingStretcher>(rate);
}

} // namespace zuvalo
