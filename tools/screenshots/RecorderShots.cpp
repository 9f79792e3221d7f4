/*
 * Drives the recorder through its own handlers on a schedule of single-shot timers and saves
 * pictures of it on the way. All the timers are armed at once, so their times count from the call,
 * not from each other. They have the recorder as context and are dropped if it is destroyed. The
 * result gathers in a shared flag, as the callbacks run after ShootRecording has returned.
 */
#include "RecorderShots.h"

#include "gui/controls/TFlatEdit.h"
#include "gui/recorder/TForm1.h"
#include "stepdata/Lanes.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <array>
#include <cstdio>
#include <memory>

namespace zuvalo::screenshots {

bool SaveWindowPicture(QWidget& window, const QString& file) {
    window.repaint();
    QApplication::processEvents();
    const QPixmap shot = window.screen()->grabWindow(window.winId());
    // Falls back to rendering the widget itself when the screen gives nothing or a picture of
    // another size, as at double density, where an 820x620 window is 1640x1240 pixels on the
    // screen.
    const QPixmap picture = shot.isNull() || shot.size() != window.size() ? window.grab() : shot;
    if (!picture.save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("wrote %s (%dx%d)\n", qPrintable(file), picture.width(), picture.height());
    return true;
}

void ShootRecording(gui::TForm1& recorder, const QString& music, const RecordingShots& files,
                    std::function<void(bool)> done) {
    auto ok = std::make_shared<bool>(true);
    recorder.activateWindow();
    recorder.Edit1->setText(music);
    recorder.Button1Click();

    if (!files.countdown.isEmpty()) {
        QTimer::singleShot(1300, &recorder, [&recorder, file = files.countdown, ok] {
            *ok = SaveWindowPicture(recorder, file) && *ok;
        });
    }

    // Once the music plays: a little pattern of presses over the lanes, one every 150 ms.
    static constexpr std::array<int, 12> kPattern{vk::kLeft, vk::kRight, vk::kZ,    vk::kUp,
                                                  vk::kX,    vk::kDown,  vk::kLeft, vk::kLeft,
                                                  vk::kUp,   vk::kRight, vk::kZ,    vk::kX};
    for (std::size_t i = 0; i < kPattern.size(); ++i) {
        // The presses run from 5300 to 6950 ms, each released after 70 ms, well before the next
        // one. The held press follows at 7400 ms and the picture at 7500 ms.
        const int at = 5300 + static_cast<int>(i) * 150;
        const int key = kPattern[i];
        QTimer::singleShot(at, &recorder, [&recorder, key] { recorder.FormKeyDown(key, 0); });
        QTimer::singleShot(at + 70, &recorder, [&recorder] { recorder.FormKeyUp(false); });
    }
    // The last press is held while the picture is taken, so its indicator is lit.
    const int last = 5300 + static_cast<int>(kPattern.size()) * 150 + 300;
    QTimer::singleShot(last, &recorder, [&recorder] { recorder.FormKeyDown(vk::kDown, 0); });
    QTimer::singleShot(last + 100, &recorder, [&recorder, file = files.recording, ok, done] {
        *ok = SaveWindowPicture(recorder, file) && *ok;
        recorder.FormKeyUp(false);
        recorder.FormKeyDown(vk::kEscape, 0);
        // Saved pictures are not enough: the twelve presses and the held one must have left
        // exactly 13 lines in the step list.
        done(*ok && recorder.stepList().size() == kPattern.size() + 1);
    });
}

} // namespace zuvalo::screenshots
