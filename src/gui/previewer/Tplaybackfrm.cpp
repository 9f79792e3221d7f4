#include "gui/previewer/Tplaybackfrm.h"

#include "AssetPaths.h"
#include "gui/base/Dialogs.h"
#include "gui/base/DisplayWiring.h"
#include "gui/base/Drops.h"
#include "gui/base/ErrorBox.h"
#include "gui/base/FileFilters.h"
#include "gui/base/KeyCodes.h"
#include "gui/base/Look.h"
#include "stepdata/Lanes.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace zuvalo::gui {

// The previewer rules' view of the window.
class Tplaybackfrm::View final : public previewer::PreviewerView {
public:
    explicit View(Tplaybackfrm& form)
        : m_form(form) {}

    void setPlayEnabled(bool enabled) override { m_form.Button3->setEnabled(enabled); }
    void createNote(std::string_view picture, int x, display::StartRow row) override {
        display::CreateNoteSprite(m_form.noteWindow(), picture, x, row);
    }
    void setFrameTimerEnabled(bool enabled) override { m_form.DXTimer1.SetEnabled(enabled); }

private:
    Tplaybackfrm& m_form;
};

Tplaybackfrm::Tplaybackfrm(std::unique_ptr<MediaPlayer> player, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , MediaPlayer1(std::move(player))
    , m_dialogs(dialogs) {
    setObjectName(QStringLiteral("playbackfrm"));
    setWindowTitle(QStringLiteral("ZuvaloPC - Zuvalo Step Gen Previewer Module"));
    setFixedSize(kClientWidth, kClientHeight);
    setFont(WindowFont());
    setAcceptDrops(true);

    Panel1 = new QFrame(this);
    Panel1->setGeometry(0, 0, kClientWidth, 41);
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    Panel1->setAccessibleName(QStringLiteral("Previewer commands"));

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
    // Not in the tab chain, but a click gives it the keyboard, so its keys give test notes.
    DXDraw1->setFocusPolicy(Qt::ClickFocus);
    DXDraw1->setAccessibleName(QStringLiteral("Stage"));
    ConnectDisplay(*this, assets::kPreviewerBackgroundPath);
    DXDraw1->OnInitialize = [this] {
        DXDraw1Initialize();
    };

    ListBox1 = new QListWidget(this);
    ListBox1->setGeometry(704, 120, 121, 401);
    ListBox1->hide();

    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);

    m_view = std::make_unique<View>(*this);
    m_previewer = std::make_unique<previewer::Previewer>(*m_view, *MediaPlayer1, Timer1);
    connect(Button1, &QAbstractButton::clicked, this, GuardedSlot([this] { Button1Click(); }));
    connect(Button2, &QAbstractButton::clicked, this, GuardedSlot([this] { Button2Click(); }));
    connect(Button3, &QAbstractButton::clicked, this, GuardedSlot([this] { Button3Click(); }));
    Timer1.OnTimer = [this] {
        Guarded([this] { Timer1Timer(); });
    };
    // Keys on the surface and the two load buttons give test notes; "Play" gives none.
    Button1->installEventFilter(this);
    Button2->installEventFilter(this);
    DXDraw1->installEventFilter(this);
}

Tplaybackfrm::~Tplaybackfrm() {
    // The window goes: finalise the surface while its handlers and parts still exist.
    Guarded([this] { DXDraw1->finalize(); });
    if (MediaPlayer1) {
        MediaPlayer1->close();
    }
}

void Tplaybackfrm::Button1Click() {
    if (const auto chosen = m_dialogs.openFile(this, StepFileFilter(kStepPackCaption))) {
        m_previewer->LoadStepFile(QFile::encodeName(*chosen).toStdString());
    }
}

void Tplaybackfrm::Button2Click() {
    if (const auto chosen = m_dialogs.openFile(this, MusicFilter())) {
        m_previewer->LoadTrackFile(QFile::encodeName(*chosen).toStdString());
    }
}

void Tplaybackfrm::Button3Click() {
    m_previewer->Button3Click();
}

void Tplaybackfrm::Timer1Timer() {
    m_previewer->Timer1Timer();
}

void Tplaybackfrm::FormKeyDown() {
    m_previewer->FormKeyDown();
}

void Tplaybackfrm::FormClose() {
    m_previewer->FormClose();
}

// Closing only hides the window; everything it holds stays for the next showing.
void Tplaybackfrm::closeEvent(QCloseEvent* event) {
    Guarded([this] { FormClose(); });
    event->accept();
}

bool Tplaybackfrm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        (watched == Button1 || watched == Button2 || watched == DXDraw1)) {
        Guarded([this] { FormKeyDown(); });
    }
    return QWidget::eventFilter(watched, event);
}

// The window's own key-downs: only while no control holds the focus. A key that a control did
// not take also arrives here and must not give a second note.
void Tplaybackfrm::keyPressEvent(QKeyEvent* event) {
    if (WindowHasKeyFocus(*this)) {
        Guarded([this] { FormKeyDown(); });
    }
    QWidget::keyPressEvent(event);
}

namespace {

void AcceptStepFile(QDropEvent& event) {
    if (DroppedFile(event.mimeData(), StepFileSuffixes())) {
        event.acceptProposedAction();
    }
}

} // namespace

void Tplaybackfrm::dragEnterEvent(QDragEnterEvent* event) {
    AcceptStepFile(*event);
}

void Tplaybackfrm::dragMoveEvent(QDragMoveEvent* event) {
    AcceptStepFile(*event);
}

void Tplaybackfrm::dropEvent(QDropEvent* event) {
    if (const auto file = DroppedFile(event->mimeData(), StepFileSuffixes())) {
        event->acceptProposedAction();
        Guarded([&] { m_previewer->LoadStepFile(QFile::encodeName(*file).toStdString()); });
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
    for (const char letter : kReceptorOrder) {
        const Lane& lane = *LaneForLetter(std::string_view(&letter, 1));
        display::CreateReceptorSprite(noteWindow(), lane.previewerPicture, lane.previewerX);
    }
    DXTimer1.SetEnabled(true);
}

void Tplaybackfrm::DXDraw1Finalize() {
    DXTimer1.SetEnabled(false);
}

} // namespace zuvalo::gui
