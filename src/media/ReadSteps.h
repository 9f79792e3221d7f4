#pragma once

#include <cstdint>
#include <numeric>

namespace zuvalo {

// A sound server that takes a stream's audio a whole graph cycle at a time counts it as played
// when it takes it: PipeWire's PulseAudio server moves the read index in whole quanta (a power
// of two such as 512 or 1024 frames) and reports no latency after it, so
// the read index runs one quantum ahead of what is heard. Learns the quantum as the largest
// step every move of the read index is a whole number of, from the first move on: the graph
// takes one quantum at a time from its first cycle, and a move of several is set right by the
// next move of one.
class ReadSteps {
public:
    // Each timing report's read index, in frames.
    void add(std::int64_t readFrames) noexcept {
        if (m_seen && readFrames > m_last) {
            m_step = std::gcd(m_step, readFrames - m_last);
        }
        m_last = readFrames;
        m_seen = true;
    }
    // The quantum in frames, once the read index has moved (else 0).
    std::int64_t step() const noexcept { return m_step; }

private:
    bool m_seen = false; // a first report has set m_last
    std::int64_t m_last = 0;
    std::int64_t m_step = 0;
};

} // namespace zuvalo
