#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace zuvalo::screenshots {

// What the chart editor's picture shows: the take with a selection, or the take on its beat
// grid (a map of the track's beat, zoomed in) with each note's distance from the grid.
enum class EditorScene { Take, Grid };

// Opens the chart editor on a take of `music` (a beat every half second) with its waveform, a
// selection and the cursor mid-chart (or the grid), and saves its picture to `file` once the
// waveform is drawn (or after five seconds without it). Runs on the event loop; calls `done`
// with whether the picture was saved.
void ShootEditor(const QString& music, const QString& file,
                 const std::function<bool(QWidget&, const QString&)>& save,
                 std::function<void(bool)> done, EditorScene scene = EditorScene::Take);

} // namespace zuvalo::screenshots
