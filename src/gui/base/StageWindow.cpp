/*
 * Runs the window side of a note stage: surface, frame timer, pictures and keys. Starting the
 * timer initialises the surface, each timer event draws a frame through FrameTick, and finalising
 * the surface stops the timer. A derived window calls attachStage before anything that uses the
 * surface, and closeStage from its destructor.
 */
#include "gui/base/StageWindow.h"

#include "AssetPaths.h"
#include "display/Pictures.h"
#include "gui/base/ErrorBox.h"
#include "gui/base/KeyCodes.h"
#include "gui/base/Look.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace zuvalo::gui {

StageWindow::StageWindow(std::unique_ptr<MediaPlayer> player, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , MediaPlayer1(std::move(player)) {
    setFont(WindowFont());
}

void StageWindow::attachStage(display::TDXDraw& surface, const char* background) {
    // Set first, because noteWindow on the next line dereferences it.
    m_surface = &surface;
    display::BindNoteWindow(noteWindow());
    surface.OnFinalize = [this] {
        DXDraw1Finalize();
    };
    surface.onError = [](const std::exception& error) {
        ReportError(error);
    };
    DXTimer1.OnActivate = [this] {
        DXTimer1Activate();
    };
    DXTimer1.OnTimer = [this](int lagCount) {
        DXTimer1Timer(lagCount);
    };
    // A picture that fails to load is reported, and the window still opens.
    Guarded([&] {
        display::LoadWindowPictures(DXImageList1, QString::fromLatin1(background),
                                    QString::fromLatin1(assets::kLanePictureFolder));
    });
}

void StageWindow::closeStage() {
    // Guarded, so that a failing finalize does not keep the player from being closed. The surface
    // must have been attached by now.
    Guarded([this] { m_surface->finalize(); });
    if (MediaPlayer1) {
        MediaPlayer1->close();
    }
}

display::NoteWindow StageWindow::noteWindow() {
    return {*m_surface, DXImageList1, DXSpriteEngine1, DXTimer1, LastSprite};
}

void StageWindow::DXTimer1Activate() {
    m_surface->initialize();
}

void StageWindow::DXTimer1Timer(int LagCount) {
    static_cast<void>(LagCount);
    display::FrameTick(noteWindow());
}

void StageWindow::DXDraw1Finalize() {
    DXTimer1.SetEnabled(false);
}

// A second call replaces both handlers but adds its controls to those already watched.
void StageWindow::forwardKeys(std::initializer_list<QWidget*> controls, KeyHandler keyDown,
                              KeyHandler keyUp) {
    m_keyDown = std::move(keyDown);
    m_keyUp = std::move(keyUp);
    for (QWidget* control : controls) {
        m_keyControls << control;
        control->installEventFilter(this);
    }
}

void StageWindow::passOn(const KeyHandler& handler, const QKeyEvent& event) const {
    // Key-ups are optional, and calling an empty std::function would throw.
    if (handler) {
        Guarded([&] { handler(event); });
    }
}

bool StageWindow::eventFilter(QObject* watched, QEvent* event) {
    if (m_keyControls.contains(watched)) {
        if (event->type() == QEvent::KeyPress) {
            passOn(m_keyDown, static_cast<const QKeyEvent&>(*event));
        } else if (event->type() == QEvent::KeyRelease) {
            passOn(m_keyUp, static_cast<const QKeyEvent&>(*event));
        }
    }
    // The key is only observed here: the control still gets it. If the control ignores it, it
    // climbs to keyPressEvent, where the focus test keeps it from being handled twice.
    return QWidget::eventFilter(watched, event);
}

void StageWindow::keyPressEvent(QKeyEvent* event) {
    if (WindowHasKeyFocus(*this)) {
        passOn(m_keyDown, *event);
    }
    QWidget::keyPressEvent(event);
}

void StageWindow::keyReleaseEvent(QKeyEvent* event) {
    if (WindowHasKeyFocus(*this)) {
        passOn(m_keyUp, *event);
    }
    QWidget::keyReleaseEvent(event);
}

void StageWindow::closeEvent(QCloseEvent* event) {
    // Guarded lets no exception out, so the base class gets the event even when FormClose fails.
    Guarded([this] { FormClose(); });
    QWidget::closeEvent(event);
}

} // namespace zuvalo::gui
