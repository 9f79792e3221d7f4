#pragma once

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

    // Controls, by their layout names.
    QFrame* Panel1;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QLabel* Label1;
    QLabel* Label2;
    QWidget* DXDraw1;
    QListWidget* ListBox1;
    QTimer* Timer1;
    std::unique_ptr<MediaPlayer> MediaPlayer1;

private:
    Dialogs& m_dialogs;
};

} // namespace zuvalo::gui
