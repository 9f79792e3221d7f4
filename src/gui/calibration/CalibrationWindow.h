#pragma once

#include "calibration/CalibrationRun.h"
#include "media/MediaPlayer.h"

#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class QLabel;
class QKeyEvent;

namespace zuvalo::gui {

class PressDotsView;

// The calibration window ("Calibration"): Space plays the click track through the player it is
// given; Space or a lane key with each click is a press, stamped at its key's own instant; the
// presses are drawn as they come and the result is said at the end. Enter keeps a trusted
// result (through `keep`, at once) and closes; Escape closes and keeps the one from before. The
// rules live in calibration::CalibrationRun; this is the layout and the wiring. UI thread.
class CalibrationWindow : public QWidget {
    Q_OBJECT
public:
    // `keep` writes a trusted offset (ms) to the settings; false when it could not.
    // `keptOffsetMs`: the offset kept before, shown until a new one is.
    CalibrationWindow(std::unique_ptr<MediaPlayer> player, calibration::CalibrationRun::Keep keep,
                      std::optional<double> keptOffsetMs, QWidget* parent = nullptr);
    ~CalibrationWindow() override;

    const calibration::CalibrationRun& run() const { return *m_run; }
    MediaPlayer& player() { return *m_player; }
    PressDotsView& view() { return *m_view; }
    QString statusText() const;
    // The window's handling of a key, as keyPressEvent hands it over (tests call it directly).
    void calibrationKey(const QKeyEvent& event);
    // The timer's handler while the clicks play: ends the run once the last click is past
    // (tests call it directly).
    void tick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void writeTrack();
    void start();
    void refresh();

    std::unique_ptr<MediaPlayer> m_player;
    QTemporaryDir m_trackFolder;
    std::string m_trackPath; // the click track, written there when first played
    bool m_trackWritten = false;
    std::unique_ptr<calibration::CalibrationRun> m_run;
    std::optional<double> m_keptOffsetMs;
    QString m_problem; // why the clicks could not play, until they do
    PressDotsView* m_view = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_kept = nullptr;
    QTimer m_ticker;
};

// How the program shows a kept offset: "+23 ms", "-8 ms", "0 ms".
QString OffsetText(double offsetMs);

} // namespace zuvalo::gui
