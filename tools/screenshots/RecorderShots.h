#pragma once

#include <QString>

class QWidget;

#include <functional>

namespace zuvalo::gui {
class TForm1;
}

namespace zuvalo::screenshots {

// Records a few seconds of `music` in the recorder as a user would (Start Recording, the
// countdown, lane keys) and saves two pictures into `folder`: recorder-countdown.png during the
// countdown and recorder-recording.png mid-capture, with notes rising and an indicator lit.
// Runs on the event loop; calls `done` with whether both pictures were saved.
void ShootRecording(gui::TForm1& recorder, const QString& music, const QString& folder,
                    std::function<void(bool)> done);

// Saves a picture of `window` as it is on the screen; false when the file cannot be written.
bool SaveWindowPicture(QWidget& window, const QString& file);

} // namespace zuvalo::screenshots
