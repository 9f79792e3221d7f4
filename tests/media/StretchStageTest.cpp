// Playing slower: which song frame each output frame carries, through a stretcher's pad, start
// delay and ratio.
#include "media/StretchStage.h"

#include "fakes/RampDecoders.h"
#include "media/Stretcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace zuvalo {
namespace {

// A stretcher with a known pad and start delay: after `delay` output frames of a marker (-1) it
// plays the frames fed after the pad, output frame o being the one fed floor(o * num / den)
// frames after the pad (the nearest earlier frame: a ramp shows the mapping exactly). Takes
// blocks of an odd size, so they fall across the caller's.
class FakeStretcher final : public Stretcher {
public:
    FakeStretcher(std::size_t pad, std::size_t delay)
        : m_pad(pad)
        , m_delay(delay) {}

    void start(std::int64_t num, std::int64_t den) override {
        m_num = num;
        m_den = den;
        fed.clear();
        m_made = 0;
        ++starts;
    }
    std::size_t startPad() const override { return m_pad; }
    std::size_t startDelay() const override { return m_delay; }
    std::size_t framesWanted() const override { return 37; }
    void feed(const float* in, std::size_t frames) override {
        fed.insert(fed.end(), in, in + 2 * frames);
    }
    std::size_t take(float* out, std::size_t frames) override {
        std::size_t done = 0;
        for (; done < frames; ++done, ++m_made) {
            float value = -1.0F;
            if (m_made >= static_cast<std::int64_t>(m_delay)) {
                const auto index = static_cast<std::size_t>(
                    static_cast<std::int64_t>(m_pad) +
                    (m_made - static_cast<std::int64_t>(m_delay)) * m_num / m_den);
                if (index >= fed.size() / 2) {
                    break;
                }
                value = fed[2 * index];
            }
            out[2 * done] = value;
            out[2 * done + 1] = value;
        }
        return done;
    }

    std::vector<float> fed; // every frame fed since start(), interleaved
    int starts = 0;

private:
    std::size_t m_pad;
    std::size_t m_delay;
    std::int64_t m_num = 1;
    std::int64_t m_den = 1;
    std::int64_t m_made = 0; // output frames made, the delay's included
};

// One stage played again and again: at a new cursor, at another rate, with the pad reaching
// before the song's start. Every output frame carries the song frame the map names, the pad is
// the audio before the cursor, the delay is never heard, and the play ends with the song.
TEST(StretchStageTest, OutputFramesCarryTheSongFramesTheMapNames) {
    constexpr std::int64_t kLength = 30000;
    fakes::RampDecoder decoder(8000, kLength);
    struct Case {
        std::int64_t cursor;
        std::int64_t num;
        std::int64_t den;
    };
    FakeStretcher stretcher(300, 777);
    StretchStage stage(decoder, stretcher);
    int plays = 0;
    for (const Case& c : {Case{20000, 1, 2}, Case{5000, 3, 4}, Case{50, 1, 4}, Case{0, 1, 2},
                          Case{29000, 3, 4}, Case{kLength, 1, 2}}) {
        SCOPED_TRACE("from " + std::to_string(c.cursor) + " at " + std::to_string(c.num) + "/" +
                     std::to_string(c.den));
        stage.start(c.cursor, c.num, c.den);
        EXPECT_EQ(stretcher.starts, ++plays);
        EXPECT_EQ(stage.map().start, c.cursor);
        EXPECT_EQ(stage.map().num, c.num);
        EXPECT_EQ(stage.map().den, c.den);
        ASSERT_GE(stretcher.fed.size(), 2 * 300U);
        for (std::int64_t i = 0; i < 300; ++i) {
            const std::int64_t song = c.cursor - 300 + i;
            ASSERT_EQ(stretcher.fed[static_cast<std::size_t>(2 * i)],
                      static_cast<float>(song >= 0 ? song : 0))
                << "pad frame " << i;
        }

        std::vector<float> out;
        std::vector<float> block(2 * 500);
        for (std::size_t ask = 1;; ask = ask * 7 % 499 + 1) {
            const std::size_t got = stage.produce(block.data(), ask);
            out.insert(out.end(), block.begin(),
                       block.begin() + static_cast<std::ptrdiff_t>(2 * got));
            if (got < ask) {
                break;
            }
        }
        const std::int64_t expectedFrames = stage.map().firstOutputFor(kLength);
        ASSERT_EQ(static_cast<std::int64_t>(out.size() / 2), expectedFrames);
        for (std::int64_t o = 0; o < expectedFrames; ++o) {
            ASSERT_EQ(
                out[static_cast<std::size_t>(2 * o)],
                static_cast<float>(std::floor(stage.map().songFrameAt(static_cast<double>(o)))))
                << "output frame " << o;
        }
    }
}

// A mono song of single-frame clicks at known frames.
class ClickDecoder final : public Decoder {
public:
    ClickDecoder(int rate, std::int64_t length, std::vector<std::int64_t> clicks)
        : m_rate(rate)
        , m_length(length)
        , m_clicks(std::move(clicks)) {}
    int sampleRate() const noexcept override { return m_rate; }
    int channels() const noexcept override { return 1; }
    std::int64_t lengthFrames() const noexcept override { return m_length; }
    std::size_t read(float* out, std::size_t frames) noexcept override {
        std::size_t i = 0;
        for (; i < frames && m_next < m_length; ++i, ++m_next) {
            out[i] = std::binary_search(m_clicks.begin(), m_clicks.end(), m_next) ? 0.9F : 0.0F;
        }
        return i;
    }
    void seek(std::int64_t frame) override { m_next = frame; }

private:
    int m_rate;
    std::int64_t m_length;
    std::vector<std::int64_t> m_clicks;
    std::int64_t m_next = 0;
};

// The real stretchers behind the stage: each click of the song is heard where the map puts it,
// in song time within what each promises (tape speed is exact by construction; keeping the
// pitch moves a transient by up to a millisecond, depending on where it falls between the
// engine's hops), and on average on it: keeping the pitch puts no beat early or late.
TEST(StretchStageTest, RealStretchersKeepTheClicksOnTheMap) {
    constexpr int kRate = 44100;
    std::vector<std::int64_t> clicks;
    for (std::int64_t k = 0; k < 10; ++k) {
        clicks.push_back(kRate / 4 + k * 9001);
    }
    struct Case {
        const char* name;
        bool keepPitch;
        std::int64_t num;
        std::int64_t den;
        double toleranceMs; // in song time
    };
    for (const Case& c :
         {Case{"tape 1/2", false, 1, 2, 0.5}, Case{"tape 3/4", false, 3, 4, 0.5},
          Case{"tape 1/4", false, 1, 4, 0.5}, Case{"keep pitch 1/2", true, 1, 2, 1.5},
          Case{"keep pitch 3/4", true, 3, 4, 1.5}, Case{"keep pitch 1/4", true, 1, 4, 1.5}}) {
        SCOPED_TRACE(c.name);
        ClickDecoder decoder(kRate, 3 * kRate, clicks);
        const std::unique_ptr<Stretcher> stretcher =
            c.keepPitch ? CreatePitchKeepingStretcher(kRate) : CreateTapeStretcher();
        StretchStage stage(decoder, *stretcher);
        const std::int64_t cursor = kRate / 5; // 200 ms, the first click 50 ms after
        stage.start(cursor, c.num, c.den);
        std::vector<float> out(static_cast<std::size_t>(2 * stage.map().firstOutputFor(3 * kRate)));
        ASSERT_EQ(stage.produce(out.data(), out.size() / 2), out.size() / 2);
        double worstMs = 0;
        double sumMs = 0;
        for (const std::int64_t click : clicks) {
            const std::int64_t expected = stage.map().firstOutputFor(click);
            const std::int64_t window = kRate / 50; // 20 ms either side
            std::int64_t peak = expected;
            for (std::int64_t o = std::max<std::int64_t>(0, expected - window);
                 o < std::min<std::int64_t>(expected + window,
                                            static_cast<std::int64_t>(out.size() / 2));
                 ++o) {
                if (std::abs(out[static_cast<std::size_t>(2 * o)]) >
                    std::abs(out[static_cast<std::size_t>(2 * peak)])) {
                    peak = o;
                }
            }
            EXPECT_GT(std::abs(out[static_cast<std::size_t>(2 * peak)]), 0.05F)
                << "click at " << click << " not heard";
            const double errorMs = static_cast<double>(peak - expected) *
                                   static_cast<double>(c.num) / static_cast<double>(c.den) / kRate *
                                   1000;
            EXPECT_LE(std::abs(errorMs), c.toleranceMs) << "click at " << click;
            worstMs = std::max(worstMs, std::abs(errorMs));
            sumMs += errorMs;
        }
        EXPECT_LE(std::abs(sumMs / static_cast<double>(clicks.size())), 0.5);
        RecordProperty(std::string("worst_ms ") + c.name, std::to_string(worstMs));
    }
}

} // namespace
} // namespace zuvalo
