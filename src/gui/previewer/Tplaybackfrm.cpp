/*
 * Connects the step previewer's window to previewer::Previewer. Clicks, timer ticks, forwarded
 * keys and dropped files enter through thin handlers that call the previewer, and the previewer
 * acts on the window through the nested View. The constructor sets up the form and its stage
 * first, then the view, the previewer and the connections.
 */
#include "gui/previewer/Tplaybackfrm.h"

#include "AssetPaths.h"
#include "gui/base/Dialogs.h"
#include "gui/base/Drops.h"
#include "gui/base/ErrorBox.h"
#include "gui/base/FileFilters.h"
#include "gui/base/Forms.h"

#include <QFile>

namespace zuvalo::gui {

// The previewer rules' view of the window.
class Tplaybackfrm::View final : public previewer::PreviewerView {
public:
    explicit View(Tplaybackfrm& form)
        : m_form(form) {}

    void setPlayEnabled(bool enabled) override { m_form.Button3->setEnabled(enabled); }
    void createReceptor(std::string_view picture, int x) override {
        display::CreateReceptorSprite(m_form.noteWindow(), picture, x);
    }
    void createNote(std::string_view picture, int x, display::StartRow row) override {
        display::CreateNoteSprite(m_form.noteWindow(), picture, x, row);
    }
    void setFrameTimerEnabled(bool enabled) override { m_form.DXTimer1.SetEnabled(enabled); }

private:
    Tplaybackfrm& m_form;
};

Tplaybackfrm::Tplaybackfrm(std::unique_ptr<MediaPlayer> player, Dialogs& dialogs, QWidget* parent)
    : StageWindow(std::move(player), parent)
    , m_dialogs(dialogs) {
    setupUi(this);
    SizeLabelsToCaptions(*this);
    attachStage(*DXDraw1, assets::kPreviewerBackgroundPath);
    // The callback dereferences m_previewer, which is created further down, so the surface must
    // not initialise before the constructor gets there.
    DXDraw1->OnInitialize = [this] {
        DXDraw1Initialize();
    };

    // The view is made first because the previewer takes a reference to it. It is also declared
    // first in the class, so it is destroyed after the previewer.
    m_view = std::make_unique<View>(*this);
    m_previewer = std::make_unique<previewer::Previewer>(*m_view, *MediaPlayer1, Timer1);
    connect(Button1, &QAbstractButton::clicked, this, GuardedSlot([this] { Button1Click(); }));
    connect(Button2, &QAbstractButton::clicked, this, GuardedSlot([this] { Button2Click(); }));
    connect(Button3, &QAbstractButton::clicked, this, GuardedSlot([this] { Button3Click(); }));
    Timer1.OnTimer = GuardedSlot([this] { Timer1Timer(); });
    // Keys on the surface and the two load buttons give test notes; "Play" gives none.
    forwardKeys({Button1, Button2, DXDraw1}, [this](const QKeyEvent&) { FormKeyDown(); });
    // A step file dropped on the window is loaded as "Load Step File" loads a chosen one.
    new FileDropFilter(*this, StepFileSuffixes(), [this](const QString& file) {
        m_previewer->LoadStepFile(QFile::encodeName(file).toStdString());
    });
}

Tplaybackfrm::~Tplaybackfrm() {
    // Called in the destructor's body, while the view, the previewer and the form's members still
    // exist.
    closeStage();
}

void Tplaybackfrm::Button1Click() {
    // A dialog that returns no file changes nothing: what was loaded before stays.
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

// Closing only hides the window; everything it holds stays for the next showing.
void Tplaybackfrm::FormClose() {
    m_previewer->FormClose();
}

void Tplaybackfrm::showAndRaise() {
    // show() does nothing for a window that is already visible, so raise() and activateWindow()
    // bring it forward and ask for the keyboard.
    show();
    raise();
    activateWindow();
}

void Tplaybackfrm::DXDraw1Initialize() {
    m_previewer->DXDraw1Initialize();
}

} // namespace zuvalo::gui
