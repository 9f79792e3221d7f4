// Slower at tape speed: resampled by libsamplerate, so the pitch falls with the speed and every
// song frame lands exactly where the ratio puts it.
#include "media/Stretcher.h"

#include "base/Error.h"

#include <samplerate.h>

#include <algorithm>
#include <vector>

namespace zuvalo {

namespace {
constexpr std::size_t kBlockFrames = 512;
// Song frames before the cursor, so the filter starts on the music rather than on silence; a
// multiple of every rate's numerator (1 and 3), so the start delay is whole frames.
constexpr std::size_t kPadFrames = 240;

class TapeStretcher final : public Stretcher {
public:
    ~TapeStretcher() override {
        if (m_state != nullptr) {
            src_delete(m_state);
        }
    }

    void start(std::int64_t num, std::int64_t den) override {
        if (m_state != nullptr) {
            src_delete(m_state);
        }
        int error = 0;
        m_state = src_new(SRC_SINC_FASTEST, 2, &error);
        if (m_state == nullptr) {
            throw Error(std::string("Cannot slow the music down: ") + src_strerror(error));
        }
        m_num = num;
        m_den = den;
        m_pending.clear();
        m_taken = 0;
        m_made.assign(2 * (kPadFrames + kBlockFrames) * static_cast<std::size_t>(den / num + 1),
                      0.0F);
    }
    std::size_t startPad() const override { return kPadFrames; }
    std::size_t startDelay() const override {
        return kPadFrames * static_cast<std::size_t>(m_den) / static_cast<std::size_t>(m_num);
    }
    std::size_t framesWanted() const override { return kBlockFrames; }

    void feed(const float* in, std::size_t frames) override {
        // What was taken goes, so the queue stays about a block long.
        m_pending.erase(m_pending.begin(),
                        m_pending.begin() + static_cast<std::ptrdiff_t>(2 * m_taken));
        m_taken = 0;
        SRC_DATA data{};
        data.data_in = in;
        data.input_frames = static_cast<long>(frames);
        data.src_ratio = static_cast<double>(m_den) / static_cast<double>(m_num);
        while (data.input_frames > 0) {
            data.data_out = m_made.data();
            data.output_frames = static_cast<long>(m_made.size() / 2);
            if (src_process(m_state, &data) != 0) {
                return; // cannot happen with a valid ratio; the output then runs short
            }
            m_pending.insert(m_pending.end(), m_made.begin(),
                             m_made.begin() + 2 * data.output_frames_gen);
            data.data_in += 2 * data.input_frames_used;
            data.input_frames -= data.input_frames_used;
        }
    }

    std::size_t take(float* out, std::size_t frames) override {
        const std::size_t n = std::min(frames, m_pending.size() / 2 - m_taken);
        std::copy_n(m_pending.begin() + static_cast<std::ptrdiff_t>(2 * m_taken), 2 * n, out);
        m_taken += n;
        return n;
    }

private:
    SRC_STATE* m_state = nullptr;
    std::int64_t m_num = 1;
    std::int64_t m_den = 1;
    std::vector<float> m_made;    // one call's output
    std::vector<float> m_pending; // output not yet taken, from frame m_taken on
    std::size_t m_taken = 0;
};
} // namespace

std::unique_ptr<Stretcher> CreateTapeStretcher() {
    return std::make_unique<TapeStretcher>();
}

} // namespace zuvalo
