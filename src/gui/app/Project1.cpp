/*
 * Puts the program's two windows together: each gets a player of its own from the factory, and one
 * frame clock drives both their timers. The constructor does all the wiring, so setStartFiles and
 * show can follow it directly. The previewer opens through a callback handed to TForm1, and both
 * windows belong to this object.
 */
#include "gui/app/Project1.h"

#include "gui/base/ErrorBox.h"
#include "gui/controls/TFlatEdit.h"
#include "gui/previewer/Tplaybackfrm.h"
#include "gui/recorder/TForm1.h"

#include <QGuiApplication>
#include <QScreen>

namespace zuvalo::gui {
namespace {

void centre(QWidget& window) {
    if (const QScreen* screen = window.screen()) {
        window.move(screen->availableGeometry().center() - window.rect().center());
    }
}

} // namespace

Project1::Project1(Dialogs& dialogs, const PlayerFactory& makePlayer,
                   display::FrameClock::Source frames)
    : m_form1(std::make_unique<TForm1>(makePlayer(), dialogs))
    , m_playbackfrm(std::make_unique<Tplaybackfrm>(makePlayer(), dialogs))
    , m_frameClock(std::make_unique<display::FrameClock>(frames)) {
    m_frameClock->setErrorHandler([](const std::exception& error) { ReportError(error); });
    m_frameClock->add(m_form1->DXTimer1);
    m_frameClock->add(m_playbackfrm->DXTimer1);
    m_frameClock->followApplication();

    m_form1->setShowPreviewer([this] { m_playbackfrm->showAndRaise(); });
    // Qt quits when the last window with this attribute closes. Leaving it off the previewer means
    // that an open previewer does not keep the program running once TForm1 is closed.
    m_form1->setAttribute(Qt::WA_QuitOnClose, true);
    m_playbackfrm->setAttribute(Qt::WA_QuitOnClose, false);
    centre(*m_playbackfrm);
}

// Defined here because deleting through unique_ptr needs the complete window types.
Project1::~Project1() = default;

void Project1::setStartFiles(const QString& musicFile, const QString& outputFile) {
    if (!musicFile.isEmpty()) {
        m_form1->Edit1->setText(musicFile);
    }
    if (!outputFile.isEmpty()) {
        m_form1->Edit2->setText(outputFile);
    }
}

void Project1::show() {
    centre(*m_form1);
    m_form1->show();
}

} // namespace zuvalo::gui
