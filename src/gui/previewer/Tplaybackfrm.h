#pragma once

#include "display/DXDraw.h"
#include "display/Sprite.h"
#include "media/MediaPlayer.h"

#include <QWidget>

#include <memory>

class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

namespace zuvalo::gui {

class Dialogs;

// The step previewer: plays a step file against its music. Created hidden at start-up, shown by
// the recorder's "Step Previewer"; closing it only hides it.
class Tplaybackfrm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 464;
    static constexpr int kClientHeight = 493;

    Tplaybackfrm(std::unique_ptr<MediaPlayer> player, Dialogs& dialogs, QWidget* parent = nullptr);
    ~Tplaybackfrm() override;

    // Shows the window, or brings it to the front when it is already shown.
    void showAndRaise();

    // Handlers of the surface and the frame timer.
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
    QListWidget* ListBox1;
    QTimer* Timer1;
    std::unique_ptr<MediaPlayer> MediaPlayer1;

private:
    Dialogs& m_dialogs;
};

} // namespace zuvalo::gui
