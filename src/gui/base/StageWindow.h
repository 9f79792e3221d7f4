#pragma once

#include "display/DXDraw.h"
#include "display/NoteWindow.h"
#include "media/MediaPlayer.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <memory>

class QKeyEvent;

namespace zuvalo::gui {

// What the recorder and the previewer share: a fixed-size window in the window font, with a
// title and a close button only. Its note stage (the form's DXDraw1 with the pictures, sprites
// and frame timer below) runs by the frame handlers here; its key events (its own while no
// control holds the focus, and those of the controls it names) reach its key handlers; closing
// it reaches FormClose. Every handler runs through Guarded: an error goes to the error box.
class StageWindow : public QWidget {
    Q_OBJECT
public:
    using KeyHandler = std::function<void(const QKeyEvent&)>;

    // The window is closing.
    virtual void FormClose() = 0;

    // Frame handlers: the frame timer starts (the surface is made ready), a frame, the surface
    // is finalised (the frame timer stops).
    void DXTimer1Activate();
    void DXTimer1Timer(int LagCount);
    void DXDraw1Finalize();

    // The stage's parts as the note operations take them (CreateNoteSprite, FrameTick).
    display::NoteWindow noteWindow();

    display::TDXImageList DXImageList1;
    display::TDXSpriteEngine DXSpriteEngine1;
    display::TDXTimer DXTimer1;
    display::TMySprite* LastSprite = nullptr; // the sprite created last
    std::unique_ptr<MediaPlayer> MediaPlayer1;

protected:
    StageWindow(std::unique_ptr<MediaPlayer> player, QWidget* parent);

    // Attaches the frame handlers to `surface` and loads the stage's pictures, `background` as
    // item 0.
    void attachStage(display::TDXDraw& surface, const char* background);
    // For the window's destructor, while its handlers and parts still exist: finalises the
    // surface, then closes the player.
    void closeStage();
    // Passes key-downs to `keyDown` and, when given, key-ups to `keyUp`: the window's own, and
    // those of `controls` before the control handles them.
    void forwardKeys(std::initializer_list<QWidget*> controls, KeyHandler keyDown,
                     KeyHandler keyUp = {});

    void closeEvent(QCloseEvent* event) override;
    // The window's own key events count only while no control holds the focus: a key that a
    // focused control did not take also arrives here, and has been handled already.
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void passOn(const KeyHandler& handler, const QKeyEvent& event) const;

    display::TDXDraw* m_surface = nullptr;
    QList<const QObject*> m_keyControls;
    KeyHandler m_keyDown;
    KeyHandler m_keyUp;
};

} // namespace zuvalo::gui
