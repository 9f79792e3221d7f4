#pragma once

#include <cstddef>
#include <optional>

namespace zuvalo::tempo {

// A steady beat as a line: beat k lies at beat0Ms + k * periodMs.
struct BeatLine {
    double periodMs = 0.0;
    double beat0Ms = 0.0;
};

// The weighted least-squares line of time (ms) against beat number through the points added:
// the one fit both the tempo finder (onsets weighted by strength) and the fit from a chart's
// notes (each note weight 1) make. Sums are kept from the first point added, so beat numbers
// and times far from zero lose no precision. Not thread-safe; cheap to copy.
class BeatLineFit {
public:
    void add(double beat, double ms, double weight = 1.0);

    // The points added, and how many beats lie between the lowest and highest beat number.
    std::size_t count() const { return m_count; }
    double beatSpan() const { return m_count > 0 ? m_highBeat - m_lowBeat : 0.0; }

    // The line, or nothing with fewer than two distinct beats, no weight, or a period not above 0.
    std::optional<BeatLine> line() const;

private:
    std::size_t m_count = 0;
    double m_originBeat = 0.0;
    double m_originMs = 0.0;
    double m_lowBeat = 0.0;
    double m_highBeat = 0.0;
    double m_w = 0.0;
    double m_wk = 0.0;
    double m_wt = 0.0;
    double m_wkk = 0.0;
    double m_wkt = 0.0;
};

} // namespace zuvalo::tempo
