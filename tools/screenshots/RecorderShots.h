#pragma once

#include <QString>

class QWidget;

#include <functional>

namespace zuvalo::gui {
class TForm1;
}

namespace zuvalo::screenshots {

// The files ShootRecording saves its pictures in; an empty name: that picture is not taken.
struct RecordingShots {
    QString countdown; // during the countdown
    QString recording; // mid-capture, with notes rising and an indicator lit
};

// Records a few seconds of `music` in the recorder as a user would (Start Recording, the
// countdown, lane keys) and saves its pictures. Runs on the event loop; calls `done` with
// whether the pictures were saved.
void ShootRecording(gui::TForm1& recorder, const QString& music, const RecordingShots& files,
                    std::function<void(bool)> done);

// Saves a picture of `window` as it is on the screen; false when the file cannot be written.
bool SaveWindowPicture(QWidget& window, const QString& file);

} // namespace zuvalo::screenshots
