#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace zuvalo::screenshots {

// Saves the "Test Play" window mid-play (notes rising, a judgement under the receptors, the
// combo and the progress) to `playFile`, and "Test Play Results" on a whole run of the same
// chart to `resultsFile`. The song times and presses are scripted, so the pictures come out the
// same every time. Returns whether both were saved.
bool ShootTestPlay(const QString& playFile, const QString& resultsFile,
                   const std::function<bool(QWidget&, const QString&)>& save);

} // namespace zuvalo::screenshots
