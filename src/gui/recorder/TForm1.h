#pragma once

#include "display/DXDraw.h"
#include "display/NoteWindow.h"
#include "gui/controls/TImage.h"
#include "media/MediaPlayer.h"
#include "recorder/Recorder.h"
#include "stepdata/StepFile.h"
#include "timers/MessageTimer.h"
#include "timers/QtTimerDriver.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QStatusBar;

namespace zuvalo::gui {

class Dialogs;
class TFlatEdit;
class TFlatSpeedButton;

// The recorder, the program's main window: picks the music and output files, records a chart
// and saves it as a step file. The recording's rules live in recorder::Recorder; the handlers
// here keep their names and forward to it. Handlers are public so that tests can call them as
// events would.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 538;
    static constexpr int kClientHeight = 377;

    TForm1(std::unique_ptr<MediaPlayer> player, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TForm1() override;

    // What "Step Previewer" does: shows the previewer window. Set once at start-up.
    void setShowPreviewer(std::function<void()> showPreviewer);

    // The recorder's step list, one step line each (held by the recording).
    const StepList& stepList() const { return m_recorder->steps(); }
    void setStepList(const StepList& list) { m_recorder->setSteps(list); }

    // The recording: its state (Recording, Countdown, KeyPosition) and rules.
    recorder::Recorder& recorder() { return *m_recorder; }

    // Handlers.
    void FormCreate();
    void FlatSpeedButton1Click();
    void FlatSpeedButton2Click();
    void Edit1Change();
    void Button1Click();
    void Timer1Timer();
    void Timer2Timer();
    void Button2Click();
    void FlatSpeedButton3Click();
    void Edit3Change();
    // Key events of the key sink Edit3, of ListBox1 and of the window itself. `eventStamp`:
    // the key event's millisecond stamp (QKeyEvent::timestamp()), when the key went down.
    void FormKeyDown(int keyCode, std::uint64_t eventStamp);
    void FormKeyUp(bool autoRepeat);
    void DXTimer1Activate();
    void DXTimer1Timer(int LagCount);
    void DXDraw1Finalize();
    // The window is closing: ends a running capture's take as "window closed". Asks nothing.
    void FormClose();

    // The drawing strip's parts as the note operations take them (CreateNoteSprite, FrameTick).
    display::NoteWindow noteWindow();

    // Controls, by their layout names.
    QListWidget* ListBox1; // hidden; its key events reach FormKeyDown and FormKeyUp
    QLabel* Label2;
    QLabel* Label3;
    std::array<QLabel*, 6> keyLabels{}; // Label4 .. Label9, by lane
    QLabel* Label10;
    QLabel* Label11;
    QStatusBar* StatusBar1;
    QLineEdit* Edit3;
    std::array<TImage*, 6> Images{};                       // Image1 .. Image6
    std::array<std::unique_ptr<TImageList>, 6> ImageLists; // ImageList1 .. ImageList6
    TFlatSpeedButton* FlatSpeedButton1;
    TFlatEdit* Edit1;
    TFlatSpeedButton* FlatSpeedButton2;
    TFlatEdit* Edit2;
    TFlatSpeedButton* Button1;
    TFlatSpeedButton* Button2;
    display::TDXDraw* DXDraw1;
    display::TDXImageList DXImageList1;
    display::TDXSpriteEngine DXSpriteEngine1;
    display::TDXTimer DXTimer1;
    display::TMySprite* LastSprite = nullptr; // the sprite created last
    QLabel* Label1;
    TFlatSpeedButton* FlatSpeedButton3;
    TFlatSpeedButton* FlatSpeedButton4;
    MessageTimer Timer1{1};    // progress of a capture
    MessageTimer Timer2{1000}; // the countdown
    std::unique_ptr<MediaPlayer> MediaPlayer1;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A music file dropped on the window fills Music File, as if typed (not while capturing).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class View;

    std::optional<QString> droppedMusicFile(const QDropEvent& event) const;

    void buildLayout();
    void connectHandlers();

    Dialogs& m_dialogs;
    std::function<void()> m_showPreviewer;
    QtTimerDriver m_timer1Driver{Timer1};
    QtTimerDriver m_timer2Driver{Timer2};
    std::unique_ptr<View> m_view;
    std::unique_ptr<recorder::Recorder> m_recorder;
};

// The caption of the output picker's filter.
inline constexpr const char* kStepFileCaption = "Zuvalo Step File (zvl)";

// The confirmation after saving.
inline constexpr const char* kSavedMessage =
    "Saved! You should now try the \"Step Previewer\" to see if your step file is groovy enough!";

// The feedback line and the rights notice of the status bar.
inline constexpr const char* kFeedbackText =
    "Found a bug? Want to send your comments? Send them to stepgen@zuvalo.example.org";
inline constexpr const char* kRightsNotice =
    "Zuvalo Step Gen (c) 2026 the Zuvalo Step Gen authors. All rights reserved.";

} // namespace zuvalo::gui
