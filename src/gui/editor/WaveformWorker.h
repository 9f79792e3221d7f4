#pragma once

#include "gui/editor/FileWorker.h"
#include "media/Waveform.h"

namespace zuvalo::gui {

// Makes a track's outline on a worker thread (ComputeWaveform in the program) and hands it to
// the UI thread; a track that cannot be read gets no outline (the player reports the file).
using WaveformWorker = FileWorker<Waveform>;

} // namespace zuvalo::gui
