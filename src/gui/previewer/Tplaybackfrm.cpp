#include "gui/previewer/Tplaybackfrm.h"

#include "AssetPaths.h"
#include "gui/base/Dialogs.h"
#include "gui/base/DisplayWiring.h"
#include "gui/base/ErrorBox.h"
#include "gui/base/Look.h"

#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace zuvalo::gui {

Tplaybackfrm::Tplaybackfrm(std::unique_ptr<MediaPlayer> player, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , MediaPlayer1(std::move(player))
    , m_dialogs(dialogs) {
    setObjectName(QStringLiteral("playbackfrm"));
    setWindowTitle(QStringLiteral("ZuvaloPC - Zuvalo Step Gen Previewer Module"));
    setFixedSize(kClientWidth, kClientHeight);
    setFont(WindowFont());

    Panel1 = new QFrame(this);
    Panel1->setGeometry(0, 0, kClientWidth, 41);
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);

    Button1 = new QPushButton(QStringLiteral("Load Step File"), Panel1);
    Button1->setGeometry(8, 8, 97, 25);
    Button2 = new QPushButton(QStringLiteral("Load Track File"), Panel1);
    Button2->setGeometry(108, 8, 101, 25);
    Button3 = new QPushButton(QStringLiteral("Play"), Panel1);
    Button3->setGeometry(212, 8, 75, 25);
    Button3->setEnabled(false);
    Label1 = new QLabel(QStringLiteral("Gameplay is not yet active on this"), Panel1);
    Label1->move(296, 6);
    Label1->adjustSize();
    Label2 = new QLabel(QStringLiteral("previewer!"), Panel1);
    Label2->move(296, 22);
    Label2->adjustSize();

    DXDraw1 = new display::TDXDraw(this);
    DXDraw1->setObjectName(QStringLiteral("DXDraw1"));
    DXDraw1->setGeometry(0, 41, 464, 452);
    ConnectDisplay(*this, assets::kPreviewerBackgroundPath);
    DXDraw1->OnInitialize = [this] {
        DXDraw1Initialize();
    };

    ListBox1 = new QListWidget(this);
    ListBox1->setGeometry(704, 120, 121, 401);
    ListBox1->hide();

    Timer1 = new QTimer(this);
    Timer1->setInterval(1);
    Timer1->setTimerType(Qt::PreciseTimer);

    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
}

Tplaybackfrm::~Tplaybackfrm() {
    // The window goes: finalise the surface while its handlers and parts still exist.
    Guarded([this] { DXDraw1->finalize(); });
    if (MediaPlayer1) {
        MediaPlayer1->close();
    }
}

void Tplaybackfrm::showAndRaise() {
    show();
    raise();
    activateWindow();
}

display::NoteWindow Tplaybackfrm::noteWindow() {
    return {*DXDraw1, DXImageList1, DXSpriteEngine1, DXTimer1, LastSprite};
}

void Tplaybackfrm::DXTimer1Activate() {
    DXDraw1->initialize();
}

void Tplaybackfrm::DXTimer1Timer(int LagCount) {
    static_cast<void>(LagCount);
    display::FrameTick(noteWindow());
}

// The receptors, in the order they are made, at the previewer columns of the lanes.
void Tplaybackfrm::DXDraw1Initialize() {
    display::CreateReceptorSprite(noteWindow(), "ia", 90);
    display::CreateReceptorSprite(noteWindow(), "ir", 308);
    display::CreateReceptorSprite(noteWindow(), "id", 232);
    display::CreateReceptorSprite(noteWindow(), "iu", 161);
    display::CreateReceptorSprite(noteWindow(), "il", 20);
    display::CreateReceptorSprite(noteWindow(), "rb", 382);
    DXTimer1.SetEnabled(true);
}

void Tplaybackfrm::DXDraw1Finalize() {
    DXTimer1.SetEnabled(false);
}

} // namespace zuvalo::gui
