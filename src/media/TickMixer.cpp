#include "media/TickMixer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zuvalo {

namespace {
// The click: a 2.5 kHz tone at half scale from its first frame, dying away within 4 ms.
constexpr double kClickSeconds = 0.004;
constexpr double kClickHz = 2500;
constexpr double kClickDecaySeconds = 0.0008;
constexpr double kClickLevel = 0.5;
} // namespace

std::int64_t FrameForMs(std::int32_t ms, int rate) noexcept {
    const std::int64_t scaled = std::int64_t{ms} * rate;
    return scaled >= 0 ? (scaled + 999) / 1000 : -(-scaled / 1000);
}

TickMixer::TickMixer() {
    m_schedules.push_back(std::make_unique<Schedule>());
    m_latest.store(m_schedules.back().get(), std::memory_order_release);
}

TickMixer::~TickMixer() = default;

void TickMixer::setRate(int rate) {
    m_rate = rate;
    const auto frames = static_cast<std::size_t>(std::lround(kClickSeconds * rate));
    m_click.assign(frames, 0.0F);
    for (std::size_t k = 0; k < frames; ++k) {
        const double t = static_cast<double>(k) / rate;
        // The last quarter fades to nothing, so the click ends without a click of its own.
        const double fade =
            std::min(1.0, 4.0 * static_cast<double>(frames - k) / static_cast<double>(frames));
        m_click[k] =
            static_cast<float>(kClickLevel * std::cos(2 * std::numbers::pi * kClickHz * t) *
                               std::exp(-t / kClickDecaySeconds) * fade);
    }
}

void TickMixer::setTimes(std::vector<std::int32_t> timesMs) {
    if (!std::is_sorted(timesMs.begin(), timesMs.end())) {
        std::sort(timesMs.begin(), timesMs.end());
    }
    auto schedule = std::make_unique<Schedule>();
    schedule->generation = m_schedules.back()->generation + 1;
    schedule->timesMs = std::move(timesMs);
    m_latest.store(schedule.get(), std::memory_order_release);
    m_schedules.push_back(std::move(schedule));
    freeUnread(m_inUse.load(std::memory_order_acquire));
}

void TickMixer::audioStopped() {
    // Nothing reads a schedule until the output runs again, and then it reads the latest.
    m_inUse.store(m_schedules.back()->generation, std::memory_order_relaxed);
    freeUnread(m_schedules.back()->generation);
}

// Frees the schedules older than `oldestInUse`, keeping the latest.
void TickMixer::freeUnread(std::uint64_t oldestInUse) {
    const auto firstKept =
        std::find_if(m_schedules.begin(), m_schedules.end() - 1,
                     [&](const auto& schedule) { return schedule->generation >= oldestInUse; });
    m_schedules.erase(m_schedules.begin(), firstKept);
}

void TickMixer::mix(float* out, std::size_t frames, std::int64_t firstOutput,
                    const SongFrameMap& map) noexcept {
    const Schedule* schedule = m_latest.load(std::memory_order_acquire);
    // Tells the UI thread that every older schedule is done with.
    m_inUse.store(schedule->generation, std::memory_order_release);
    if (!m_enabled.load(std::memory_order_relaxed) || m_click.empty() || frames == 0) {
        return;
    }
    const std::vector<std::int32_t>& times = schedule->timesMs;
    const int rate = m_rate;
    const auto outputOf = [rate, &map](std::int32_t ms) {
        return map.firstOutputFor(FrameForMs(ms, rate));
    };
    const auto clickFrames = static_cast<std::int64_t>(m_click.size());
    const std::int64_t end = firstOutput + static_cast<std::int64_t>(frames);

    // From the last tick starting at or before the block (its click may still sound) on.
    auto at = std::upper_bound(
        times.begin(), times.end(), firstOutput,
        [&outputOf](std::int64_t frame, std::int32_t ms) { return frame < outputOf(ms); });
    if (at != times.begin()) {
        --at;
    }
    for (; at != times.end(); ++at) {
        const std::int64_t start = outputOf(*at);
        if (start >= end) {
            break;
        }
        const auto next = std::find_if(at + 1, times.end(),
                                       [&](std::int32_t ms) { return outputOf(ms) > start; });
        std::int64_t stop = std::min(start + clickFrames, end);
        if (next != times.end()) {
            stop = std::min(stop, outputOf(*next)); // cut off by the next tick
        }
        if (start >= 0) { // not before the song frame the play started from
            for (std::int64_t frame = std::max(start, firstOutput); frame < stop; ++frame) {
                const float sample = m_click[static_cast<std::size_t>(frame - start)];
                float* slot = out + 2 * (frame - firstOutput);
                slot[0] += sample;
                slot[1] += sample;
            }
        }
        at = next - 1; // equal times tick once
    }
}

} // namespace zuvalo
