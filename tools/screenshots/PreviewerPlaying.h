#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace zuvalo::gui {

class Tplaybackfrm;

// Saves a picture of the window into a file; false when it could not be written.
using SaveWindow = std::function<bool(QWidget& window, const QString& file)>;

// Plays a short chart in the shown previewer, with its real player and frames, and saves the
// window mid-chart, while the first notes reach the receptors; then closes it, as the user
// would. Returns false, saying why on stderr, when the chart cannot be played or saved.
bool SavePreviewerPlaying(Tplaybackfrm& previewer, const QString& file, const SaveWindow& save);

} // namespace zuvalo::gui
