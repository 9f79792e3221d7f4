#pragma once

// Other tempo finders, run on the same samples as ours: each gives one steady grid (or none).
#include "TempoScore.h"

#include <vector>

namespace zuvalo::bench {

// aubio's beat tracker (aubio_tempo, "default" method, 1024-sample window, 512 hop): the grid
// through the beats it marks.
TempoMap AubioTempo(const std::vector<float>& mono, int sampleRate);

// Queen Mary's TempoTrackV2 (qm-dsp) on its complex spectral difference onset function, set up
// as its beat tracker plugin is (512-sample step, 1024 window): the grid through its beats.
TempoMap QmTempo(const std::vector<float>& mono, int sampleRate);

// SoundTouch's BPMDetect: its BPM, the grid placed by the beats it reports (weighted by their
// strength).
TempoMap SoundTouchTempo(const std::vector<float>& mono, int sampleRate);

} // namespace zuvalo::bench
