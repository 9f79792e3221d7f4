#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

namespace zuvalo {

// Where the output stream got silence in place of the track (the decoding fell behind), so the
// frames the device has played can be told apart from the track frames the listener has heard.
// Used by the audio thread alone; allocates nothing.
class SilenceLog {
public:
    void clear() noexcept {
        m_count = 0;
        m_first = 0;
        m_passed = 0;
    }

    // `frames` of silence went into the stream at frame `at` of the stream (at or after the end
    // of the previous one).
    void add(double at, double frames) noexcept {
        if (m_count > 0 && (back().at + back().frames >= at || m_count == kKept)) {
            // Joined to the last gap; when no slot is left, a later gap counts as part of it.
            back().frames += frames;
            return;
        }
        m_gaps[(m_first + m_count) % kKept] = Gap{at, frames};
        ++m_count;
    }

    // How much silence of the first `played` frames of the stream, which never goes back.
    double silenceIn(double played) noexcept {
        while (m_count > 0 && m_gaps[m_first].at + m_gaps[m_first].frames <= played) {
            m_passed += m_gaps[m_first].frames;
            m_first = (m_first + 1) % kKept;
            --m_count;
        }
        const double partial =
            m_count > 0 ? std::clamp(played - m_gaps[m_first].at, 0.0, m_gaps[m_first].frames) : 0;
        return m_passed + partial;
    }

private:
    struct Gap {
        double at = 0;
        double frames = 0;
    };
    static constexpr std::size_t kKept = 64;
    Gap& back() noexcept { return m_gaps[(m_first + m_count - 1) % kKept]; }

    std::array<Gap, kKept> m_gaps{};
    std::size_t m_first = 0;
    std::size_t m_count = 0;
    double m_passed = 0; // the silence of the gaps played through
};

} // namespace zuvalo
