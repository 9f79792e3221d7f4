// Slower with the pitch kept: Rubber Band's R3 engine in real-time mode, one fixed ratio per play.
#include "media/Stretcher.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <array>
#include <vector>

namespace zuvalo {

namespace {
// Song frames fed per call after the pad: the same on every call.
constexpr std::size_t kBlockFrames = 512;

class PitchKeepingStretcher final : public Stretcher {
public:
    explicit PitchKeepingStretcher(int rate)
        : m_rate(rate) {}

    // The engine is made at the first start (tens of milliseconds) and reset for later ones
    // (a tenth of a millisecond), so only the first slowed play waits for it.
    void start(std::int64_t num, std::int64_t den) override {
        using RubberBand::RubberBandStretcher;
        const double ratio = static_cast<double>(den) / static_cast<double>(num);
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
    std::size_t startDelay() const override { return m_stretcher->getStartDelay(); }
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
    std::unique_ptr<RubberBand::RubberBandStretcher> m_stretcher;
    std::array<std::vector<float>, 2> m_channels; // one block, a channel at a time
};
} // namespace

std::unique_ptr<Stretcher> CreatePitchKeepingStretcher(int rate) {
    return std::make_unique<PitchKeepingStretcher>(rate);
}

} // namespace zuvalo
