#pragma once

#include "gui/base/StageWindow.h"
#include "gui/controls/TImage.h"
#include "media/MediaPlayer.h"
#include "recorder/Recorder.h"
#include "stepdata/StepFile.h"
#include "timers/MessageTimer.h"
#include "timers/QtTimerDriver.h"
#include "ui_TForm1.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace zuvalo::gui {

class Dialogs;

// The recorder, the program's main window: picks the music and output files, records a chart
// and saves it as a step file. Its controls are laid out by its form (TForm1.ui) and keep their
// names there; the recording's rules live in recorder::Recorder, and the handlers here keep
// their names and forward to it. Handlers are public so that tests can call them as events
// would.
class TForm1 : public StageWindow, public Ui::TForm1 {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 538; // the form's size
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
    // The window is closing: ends a running capture's take as "window closed". Asks nothing.
    void FormClose() override;

    // The form's lane controls, by lane (the order of the lane table).
    std::array<QLabel*, 6> keyLabels{};                    // Label4 .. Label9
    std::array<TImage*, 6> Images{};                       // Image1 .. Image6
    std::array<std::unique_ptr<TImageList>, 6> ImageLists; // ImageList1 .. ImageList6
    MessageTimer Timer1{1};                                // progress of a capture
    MessageTimer Timer2{1000};                             // the countdown

private:
    class View;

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

// The feedback line (Label1) and the rights notice of the status bar.
inline constexpr const char* kFeedbackText =
    "Found a bug? Want to send your comments? Send them to stepgen@zuvalo.example.org";
inline constexpr const char* kRightsNotice =
    "Zuvalo Step Gen (c) 2026 the Zuvalo Step Gen authors. All rights reserved.";

} // namespace zuvalo::gui
