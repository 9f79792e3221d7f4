#pragma once

#include <QString>
#include <QStringList>

namespace zuvalo::gui {

// The file dialogs' filters and the drag-and-drop endings of the two kinds of file the windows
// take, made from the media layer's list of music files and the step file ending, in the
// dialogs' "Caption|*.a;*.b" form.

// "All Music Files|*.wav;*.mp3;*.midi;*.mid;*.ogg;": the music files the pickers offer.
QString MusicFilter();
// The endings of those music files: wav mp3 midi mid ogg.
QStringList MusicSuffixes();

// "<caption>|*.zvl".
QString StepFileFilter(const char* caption);
// The ending of step files: zvl.
QStringList StepFileSuffixes();

// "All Charts|*.zvl;*.sm;*.ssc;*.osu;*.qua": the charts the chart editor opens, its own and the
// other games'.
QString ChartFileFilter();
// Their endings: zvl sm ssc osu qua.
QStringList ChartFileSuffixes();
// The other games' formats the chart editor exports to, one entry each ("StepMania|*.sm|...").
QString ExportFilter();

} // namespace zuvalo::gui
