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

} // namespace zuvalo::gui
