#pragma once

#include "display/DXDraw.h"
#include "display/NoteWindow.h"
#include "media/MediaPlayer.h"
#include "previewer/Previewer.h"
#include "timers/MessageTimer.h"
#include "timers/QtTimerDriver.h"

#include <QWidget>

#include <memory>

class QFrame;
class QLabel;
class QListWidget;
class QPushButton;

namespace zuvalo::gui {

class Dialogs;

// The step previewer: plays a step file against its music. Created hidden at start-up, shown by
// the recorder's "Step Previewer"; closing it only hides it. Its rules live in
// previewer::Previewer; the handlers here keep their names and forward to it.
class Tplaybackfrm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 464;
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
    void FormClose();
    void DXTimer1Activate();
    void DXTimer1Timer(int LagCount);
    void DXDraw1Initialize();
    void DXDraw1Finalize();

    // The surface's parts as the note operations take them (CreateNoteSprite, FrameTick).
    display::NoteWindow noteWindow();

    // Controls, by their layout names.
    QFrame* Panel1;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QLabel* Label1;
    QLabel* Label2;
    display::TDXDraw* DXDraw1;
    display::TDXImageList DXImageList1;
    display::TDXSpriteEngine DXSpriteEngine1;
    display::TDXTimer DXTimer1;
    display::TMySprite* LastSprite = nullptr; // the sprite created last
    QListWidget* ListBox1;  // hidden; the step list itself is held by the previewer's rules
    MessageTimer Timer1{1}; // the scheduler
    std::unique_ptr<MediaPlayer> MediaPlayer1;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A step file dropped on the window is loaded as "Load Step File" loads a chosen one.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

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
