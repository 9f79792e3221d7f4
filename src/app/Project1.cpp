/*
 * Builds the recorder and previewer windows at the start and the chart editor at its first use,
 * and joins them. Each window gets its player from a separate call of the factory, and one frame
 * clock drives the timers of the first two. Context menu actions carry steps and music from a
 * window, or a kept take, into the single editor. A close filter on the recorder lets the editor
 * settle its changes before the program ends.
 */
#include "app/Project1.h"

#include "gui/base/ErrorBox.h"
#include "gui/controls/TFlatEdit.h"
#include "gui/previewer/Tplaybackfrm.h"
#include "gui/recorder/TForm1.h"
#include "gui/takes/OpenTakeWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>

namespace zuvalo::app {

using gui::ChartEditorWindow;
using gui::Dialogs;
using gui::GuardedSlot;
using gui::ReportError;
using gui::TForm1;
using gui::Tplaybackfrm;

namespace {

// Centres in the part of the screen that panels leave free; a window without a screen stays put.
void Centre(QWidget& window) {
    if (const QScreen* screen = window.screen()) {
        window.move(screen->availableGeometry().center() - window.rect().center());
    }
}

} // namespace

Project1::Project1(Dialogs& dialogs, const PlayerFactory& makePlayer,
                   display::FrameClock::Source frames)
    : m_dialogs(dialogs)
    , m_makePlayer(makePlayer)
    , m_form1(std::make_unique<TForm1>(makePlayer(), dialogs))
    , m_playbackfrm(std::make_unique<Tplaybackfrm>(makePlayer(), dialogs))
    , m_frameClock(std::make_unique<display::FrameClock>(frames)) {
    m_frameClock->setErrorHandler([](const std::exception& error) { ReportError(error); });
    m_frameClock->add(m_form1->DXTimer1);
    m_frameClock->add(m_playbackfrm->DXTimer1);
    m_frameClock->followApplication();

    m_form1->setShowPreviewer([this] { m_playbackfrm->showAndRaise(); });
    // Only the recorder counts for ending the program: a previewer left open does not keep it
    // running, and closing the previewer does not stop it.
    m_form1->setAttribute(Qt::WA_QuitOnClose, true);
    m_playbackfrm->setAttribute(Qt::WA_QuitOnClose, false);
    Centre(*m_playbackfrm);

    // The chart editor, reached by a right click on either window.
    auto* editTake = new QAction(QStringLiteral("Edit Take"), m_form1.get());
    QObject::connect(editTake, &QAction::triggered, m_form1.get(), GuardedSlot([this] {
                         editSteps(m_form1->stepList(), m_form1->Edit1->text());
                     }));
    m_form1->addAction(editTake);
    m_form1->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* editChart = new QAction(QStringLiteral("Edit Chart"), m_playbackfrm.get());
    QObject::connect(editChart, &QAction::triggered, m_playbackfrm.get(), GuardedSlot([this] {
                         // The player's file name counts only while a file is open; otherwise the
                         // editor gets an empty music name.
                         const MediaPlayer& track = *m_playbackfrm->MediaPlayer1;
                         editSteps(m_playbackfrm->previewer().steps(),
                                   track.isOpen() ? QFile::decodeName(track.fileName().c_str())
                                                  : QString());
                     }));
    m_playbackfrm->addAction(editChart);
    m_playbackfrm->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Beside them on both, the kept takes, one of which opens in the editor with its music.
    for (QWidget* window :
         {static_cast<QWidget*>(m_form1.get()), static_cast<QWidget*>(m_playbackfrm.get())}) {
        auto* openTake = new QAction(QString::fromUtf8(gui::kOpenTakeTitle), window);
        QObject::connect(openTake, &QAction::triggered, window, GuardedSlot([this, window] {
                             gui::ShowOpenTake(*window, m_takesFolder, m_dialogs,
                                               [this](const StepList& steps, const QString& music,
                                                      const QString& take) {
                                                   QWidget* shown = gui::OpenTakeIn(editor(), steps,
                                                                                    music, take);
                                                   showEditor();
                                                   return shown;
                                               });
                         }));
        window->addAction(openTake);
    }

    // Closing the recorder ends the program, and with it an open editor: the editor settles its
    // unsaved changes first, and when the author cancels that, the recorder stays open.
    m_form1->installEventFilter(&m_closeGuard);
    // No editor, or one already closed, lets the recorder close at once. Otherwise close() runs
    // the editor's own close handling and returns false when that was cancelled.
    m_closeGuard.allowClose = [this] {
        return !m_editor || !m_editor->isVisible() || m_editor->close();
    };
}

// ignore() tells Qt that the close was refused, as a close event starts out accepted and the
// window would be hidden; returning true keeps it from the recorder's own handler.
bool Project1::CloseGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && allowClose && !allowClose()) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// The source is kept for an editor made later and passed at once to one that exists, so it may be
// set before or after the first use.
void Project1::setWaveformSource(ChartEditorWindow::WaveformSource source) {
    m_waveforms = std::move(source);
    if (m_editor) {
        m_editor->setWaveformSource(m_waveforms);
    }
}

void Project1::setTempoSource(gui::TempoCandidates source) {
    m_tempi = std::move(source);
    if (m_editor) {
        m_editor->setTempoSource(m_tempi);
    }
}

// Made once, then reused. Whatever is stored for the editor has to be passed on here, or an editor
// made after it was set would miss it.
ChartEditorWindow& Project1::editor() {
    if (!m_editor) {
        m_editor = std::make_unique<ChartEditorWindow>(m_makePlayer(), m_dialogs);
        m_editor->setAttribute(Qt::WA_QuitOnClose, false);
        m_editor->setWaveformSource(m_waveforms);
        m_editor->setOnsetSource(m_onsets);
        m_editor->setTakesFolder(m_takesFolder);
        m_editor->setPlaysFolder(m_playsFolder);
        m_editor->setCalibrationPlayer(m_makePlayer);
        m_editor->setTempoSource(m_tempi);
        Centre(*m_editor);
        if (m_settings != nullptr) {
            m_editor->setSettings(*m_settings); // its kept place wins over the centre
        }
    }
    return *m_editor;
}

// Needs the editor made already, so callers go through editor() first.
void Project1::showEditor() {
    m_editor->show();
    m_editor->raise();
    m_editor->activateWindow();
}

// The editor is shown even when openSteps returns false; the result only tells the caller.
bool Project1::editSteps(const StepList& steps, const QString& music) {
    const bool opened = editor().openSteps(steps, music);
    showEditor();
    return opened;
}

Project1::~Project1() = default;

void Project1::setStartFiles(const QString& musicFile, const QString& outputFile) {
    if (!musicFile.isEmpty()) {
        m_form1->Edit1->setText(musicFile);
    }
    if (!outputFile.isEmpty()) {
        m_form1->Edit2->setText(outputFile);
    }
}

// Centred before it is shown, so the window does not appear elsewhere and jump.
void Project1::show() {
    Centre(*m_form1);
    m_form1->show();
}

} // namespace zuvalo::app
