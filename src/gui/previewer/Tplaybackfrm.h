#pragma once

#include "gui/base/StageWindow.h"
#include "media/MediaPlayer.h"
#include "previewer/Previewer.h"
#include "timers/MessageTimer.h"
#include "timers/QtTimerDriver.h"
#include "ui_Tplaybackfrm.h"

#include <memory>

namespace zuvalo::gui {

class Dialogs;

// The step previewer: plays a step file against its music. Created hidden at start-up, shown by
// the recorder's "Step Previewer"; closing it only hides it. Its controls are laid out by its
// form (Tplaybackfrm.ui) and keep their names there; its rules live in previewer::Previewer, and
// the handlers here keep their names and forward to it.
class Tplaybackfrm : public StageWindow, public Ui::Tplaybackfrm {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 464; // the form's size
    static constexpr int kClientHeight = 493;

    Tplaybackfrm(std::unique_ptr<MediaPlayer> player, Dialogs& dialogs, QWidget* parent = nullptr);
    ~Tplaybackfrm() override;

    // Shows the window, or brings it to the front when it is already shown.
    void showAndRaise();

    // The previewer's rules and state (NextStep, the step list).
    previewer::Previewer& previewer() { return *m_previewer; }

    // Handlers.
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Timer1Timer();
    // Key-down of the window, DXDraw1, "Load Step File" and "Load Track File".
    void FormKeyDown();
    void FormClose() override;
    void DXDraw1Initialize();

    MessageTimer Timer1{1}; // the scheduler

private:
    class View;

    Dialogs& m_dialogs;
    QtTimerDriver m_timer1Driver{Timer1};
    std::unique_ptr<View> m_view;
    std::unique_ptr<previewer::Previewer> m_previewer;
};

// The filters of the two open dialogs.
inline constexpr const char* kStepPackCaption = "All Supported Packs";

} // namespace zuvalo::gui
