/*
 * Keeps only running weighted sums, not the points, and solves the least-squares equations when
 * line() is called, so points may be added after a line was read.
 */
#include "tempo/BeatLineFit.h"

#include <algorithm>

namespace zuvalo::tempo {

void BeatLineFit::add(double beat, double ms, double weight) {
    if (m_count == 0) {
        m_originBeat = beat;
        m_originMs = ms;
        m_lowBeat = beat;
        m_highBeat = beat;
    }
    ++m_count;
    m_lowBeat = std::min(m_lowBeat, beat);
    m_highBeat = std::max(m_highBeat, beat);
    const double k = beat - m_originBeat;
    const double t = ms - m_originMs;
    m_w += weight;
    m_wk += weight * k;
    m_wt += weight * t;
    m_wkk += weight * k * k;
    m_wkt += weight * k * t;
}

std::optional<BeatLine> BeatLineFit::line() const {
    const double denominator = m_w * m_wkk - m_wk * m_wk;
    // The denominator is 0 when all points share one beat; the negated test also turns away NaN.
    if (m_count < 2 || m_w <= 0 || !(denominator > 0)) {
        return std::nullopt;
    }
    const double period = (m_w * m_wkt - m_wk * m_wt) / denominator;
    if (!(period > 0)) {
        return std::nullopt;
    }
    const double intercept = (m_wt - period * m_wk) / m_w; // at the origin's beat
    // Points (10, 5000) and (12, 6000) give period 500, intercept 0 and beat 0 at 5000 - 10 * 500
    // = 0.
    return BeatLine{period, m_originMs + intercept - m_originBeat * period};
}

} // namespace zuvalo::tempo
