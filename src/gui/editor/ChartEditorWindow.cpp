#include "gui/editor/ChartEditorWindow.h"

#include "base/EventStamp.h"
#include "editor/KeyRoute.h"
#include "editor/TakeMusic.h"
#include "gui/base/Drops.h"
#include "gui/base/ErrorBox.h"
#include "gui/base/FileFilters.h"
#include "gui/base/KeyCodes.h"
#include "gui/calibration/CalibrationWindow.h"
#include "gui/editor/ChartFile.h"
#include "gui/editor/EditorCommands.h"
#include "gui/editor/EditorPlayback.h"
#include "gui/editor/EditorSettings.h"
#include "gui/editor/EditorTempo.h"
#include "gui/editor/KeyboardShortcutsWindow.h"
#include "gui/editor/TimelineView.h"
#include "gui/editor/UnreadableLinesPanel.h"
#include "gui/takes/OpenTakeWindow.h"
#include "settings/SettingsStore.h"
#include "stepdata/Lanes.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QVBoxLayout>

namespace zuvalo::gui {
namespace {

// A key as the routing sees it: a lane key counts only without Shift, Ctrl and Alt.
editor::KeyPress PressOf(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    return {modifiers == Qt::NoModifier && LaneForKey(VirtualKeyCode(event)) != nullptr,
            event.key() == Qt::Key_Escape || event.key() == Qt::Key_Space, event.isAutoRepeat()};
}

} // namespace

ChartEditorWindow::ChartEditorWindow(std::unique_ptr<MediaPlayer> player, Dialogs& dialogs,
                                     QWidget* parent)
    : QMainWindow(parent)
    , m_file(std::make_unique<ChartFile>(m_editor, dialogs, *this))
    , m_dialogs(dialogs)
    , m_waves(*this) {
    setObjectName(QStringLiteral("ChartEditor"));
    setAcceptDrops(true);

    auto* central = new QWidget(this);
    m_view = new TimelineView(m_editor, m_timeline, central);
    m_status = new QLabel(central);
    m_status->setAccessibleName(QStringLiteral("Editor status"));
    m_status->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    m_status->setWordWrap(true); // the window may be as narrow as the narrowest timeline
    m_unreadable = new UnreadableLinesPanel(central);
    m_unreadable->showLines({});
    auto* body = new QHBoxLayout;
    body->addWidget(m_view, 1);
    body->addWidget(m_unreadable);
    auto* layout = new QVBoxLayout(central);
    layout->addLayout(body, 1);
    layout->addWidget(m_status);
    setCentralWidget(central);
    // It opens as wide as the narrowest timeline; a wider window widens the lanes.
    const QMargins margins = layout->contentsMargins();
    resize(editor::Timeline::kWidth + margins.left() + margins.right(), 720);

    m_playback = std::make_unique<EditorPlayback>(std::move(player), m_editor, m_timeline, *m_view);
    m_playback->onStateChanged = [this] {
        refreshStatus();
    };
    m_playback->onFrame = [this] {
        showStatus();
    };
    m_playback->onNotesChanged = [this] {
        changed();
    };
    m_onsets = std::make_unique<EditorOnsets>(m_editor, *m_view, *this);
    m_tempo = std::make_unique<EditorTempo>(m_editor, *m_view, *this);
    m_tempo->cursorMs = [this] {
        return cursorMs();
    };
    m_tempo->musicPath = [this] {
        return m_musicFile;
    };
    m_tempo->onChanged = [this] {
        changed();
    };
    m_file->onLoaded = [this] {
        m_notice.clear();
        m_tempo->cancel();
        refreshUnreadable();
        changed();
    };
    m_file->onSaved = [this] {
        changed();
    };

    m_view->installEventFilter(this);
    m_view->onCursorRequested = [this](std::int32_t ms) {
        Guarded([&] { m_playback->moveCursor(ms); });
    };
    m_view->onEdited = [this] {
        Guarded([this] { changed(); });
    };
    m_view->onViewChanged = [this] {
        refreshStatus();
    };
    m_commands = std::make_unique<EditorCommands>(EditorCommandTable(*this), *this, *menuBar(),
                                                  [this] { return punchIn().active(); });
    m_recentMenu = new QMenu(QStringLiteral("Open &Recent"), this);
    m_commands->menu(EditorMenu::File)
        ->insertMenu(m_commands->action(QStringLiteral("file.save")), m_recentMenu);
    connect(m_recentMenu, &QMenu::aboutToShow, this, [this] {
        m_recentMenu->clear();
        if (m_settings) {
            m_settings->fillRecentMenu(*m_recentMenu);
        }
    });
    m_view->setFocus(Qt::OtherFocusReason);
    changed();
}

ChartEditorWindow::~ChartEditorWindow() {
    m_waves.stop();
    m_onsets->musicClosed();
    m_tempo->cancel();
}

void ChartEditorWindow::setSettings(settings::SettingsStore& store) {
    m_settings = std::make_unique<EditorSettings>(store, *this, m_dialogs);
    m_file->setSettings(&store);
    m_settings->restore();
}

void ChartEditorWindow::setTempoSource(TempoCandidates source) {
    m_tempo->setSource(std::move(source));
}

MediaPlayer& ChartEditorWindow::player() {
    return m_playback->player();
}
const editor::PlaybackRate& ChartEditorWindow::playbackRate() const {
    return m_playback->rate();
}
const editor::PunchIn& ChartEditorWindow::punchIn() const {
    return m_playback->punch();
}
std::int32_t ChartEditorWindow::cursorMs() const {
    return m_playback->cursorMs();
}
bool ChartEditorWindow::playing() const {
    return m_playback->playing();
}

QListWidget& ChartEditorWindow::unreadableLines() {
    return m_unreadable->list();
}

void ChartEditorWindow::setUnsavedQuestion(UnsavedQuestion question) {
    m_file->setUnsavedQuestion(std::move(question));
}

bool ChartEditorWindow::openChart(const QString& fileName) {
    return loadChart(fileName, true);
}

bool ChartEditorWindow::loadChart(const QString& fileName, bool withTakeMusic) {
    if (!m_file->load(fileName)) {
        return false;
    }
    if (withTakeMusic) {
        const std::string music = editor::TakeMusicFile(LocalName(fileName));
        if (!music.empty()) {
            openMusic(QFile::decodeName(music.c_str()));
        }
    }
    return true;
}

bool ChartEditorWindow::openSteps(const StepList& steps, const QString& music) {
    if (!m_file->load(steps)) {
        return false;
    }
    if (!music.isEmpty()) {
        openMusic(music);
    }
    return true;
}

void ChartEditorWindow::openFiles(const QString& chart, const QString& music) {
    if (!chart.isEmpty() && QFileInfo::exists(chart)) {
        loadChart(chart, music.isEmpty());
    } else if (!chart.isEmpty()) {
        m_file->startNew(chart);
    }
    if (!music.isEmpty()) {
        openMusic(music);
    }
}

bool ChartEditorWindow::openMusic(const QString& fileName) {
    m_tempo->cancel();
    try {
        m_playback->open(LocalName(fileName));
    } catch (const std::exception& error) {
        // With no sound output the file is still there to be read: its waveform and its tempo
        // come from the file itself.
        if (!QFileInfo(fileName).isFile()) {
            ReportError(error);
            refreshStatus();
            return false;
        }
        QString message = ErrorMessage(error);
        if (message.endsWith(QLatin1Char('.'))) {
            message.chop(1);
        }
        ReportError(message + QStringLiteral(". Its waveform and Find Tempo (Ctrl+B) work from "
                                             "the file; it cannot be played"));
    }
    m_musicFile = LocalName(fileName);
    changed();
    m_view->setWaveform(nullptr);
    m_waves.start(m_musicFile, [this](std::shared_ptr<const Waveform> wave) {
        m_view->setWaveform(std::move(wave));
    });
    m_onsets->musicOpened(LocalName(fileName));
    return true;
}

// The one reading of the player for lane keys.
std::int32_t ChartEditorWindow::keyInstantPosition(const QKeyEvent& event) const {
    return m_playback->player().positionAt(EventInstantNow(event.timestamp()));
}

bool ChartEditorWindow::editorKey(const QKeyEvent& event) {
    // Only a lane key asks the player for its instant: no other key has a song time, and the
    // key stamp counters then count presses alone.
    switch (editor::RouteKey(PressOf(event), punchIn().active(), playing())) {
    case editor::KeyRoute::PunchPress:
        m_playback->punch().laneKeyDown(VirtualKeyCode(event), keyInstantPosition(event));
        return true;
    case editor::KeyRoute::StopPunch:
        m_playback->stop();
        return true;
    case editor::KeyRoute::Ignore:
        return true;
    case editor::KeyRoute::AddNote:
        if (m_editor.laneKeyDown(VirtualKeyCode(event), keyInstantPosition(event))) {
            changed();
        }
        return true;
    case editor::KeyRoute::Command:
        break;
    }
    return m_commands->runKey(event);
}

// Whether editorKey would take the key: then no shortcut of the menus may have it first, so
// that every key reaches the timeline with its instant and its auto-repeat.
bool ChartEditorWindow::takesKey(const QKeyEvent& event) const {
    return editor::RouteKey(PressOf(event), punchIn().active(), playing()) !=
               editor::KeyRoute::Command ||
           m_commands->commandFor(event) != nullptr;
}

bool ChartEditorWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view && event->type() == QEvent::ShortcutOverride &&
        takesKey(static_cast<const QKeyEvent&>(*event))) {
        event->accept();
        return true;
    }
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        bool taken = false;
        Guarded([&] { taken = editorKey(static_cast<const QKeyEvent&>(*event)); });
        if (taken) {
            return true; // Tab never moves the focus out of the timeline
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ChartEditorWindow::closeEvent(QCloseEvent* event) {
    bool settled = false;
    Guarded([&] { settled = m_file->settleUnsaved(); });
    if (!settled) {
        event->ignore();
        return;
    }
    m_playback->stop();
    if (m_settings) {
        m_settings->keep();
    }
    m_tempo->cancel();
    event->accept();
}

void ChartEditorWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (DroppedFile(event->mimeData(), StepFileSuffixes()) ||
        DroppedFile(event->mimeData(), MusicSuffixes())) {
        event->acceptProposedAction();
    }
}

// A chart and a music file may come in one drop; each is opened as Ctrl+O and Ctrl+M open it.
void ChartEditorWindow::dropEvent(QDropEvent* event) {
    const auto chart = DroppedFile(event->mimeData(), StepFileSuffixes());
    const auto music = DroppedFile(event->mimeData(), MusicSuffixes());
    if (!chart && !music) {
        return;
    }
    event->acceptProposedAction();
    Guarded([&] {
        if (chart) {
            openChart(*chart);
        }
        if (music) {
            openMusic(*music);
        }
    });
}

void ChartEditorWindow::chooseChart() {
    if (const auto chosen = m_file->chooseChart()) {
        openChart(*chosen);
    }
}

void ChartEditorWindow::chooseMusic() {
    if (const auto chosen = m_file->chooseMusic()) {
        openMusic(*chosen);
    }
}

void ChartEditorWindow::selectStep(bool back) {
    const auto to = back ? m_editor.selectPrevious(cursorMs()) : m_editor.selectNext(cursorMs());
    if (to) {
        m_playback->moveCursor(*to);
    }
    changed();
}

void ChartEditorWindow::zoom(bool in) {
    const double middle = m_timeline.viewHeight() / 2.0;
    if (in) {
        m_timeline.zoomIn(middle);
    } else {
        m_timeline.zoomOut(middle);
    }
    changed();
}

void ChartEditorWindow::showShortcuts() {
    if (m_shortcuts == nullptr) {
        m_shortcuts = new KeyboardShortcutsWindow(m_commands->table(), this);
    }
    m_shortcuts->show();
    m_shortcuts->raise();
    m_shortcuts->activateWindow();
}

void ChartEditorWindow::openTake() {
    ShowOpenTake(*this, m_takesFolder, m_dialogs,
                 [this](const StepList& steps, const QString& music) {
                     return OpenTakeIn(*this, steps, music);
                 });
}

void ChartEditorWindow::snapToOnsets() {
    const QString notice = m_onsets->snapSelected();
    changed();
    notify(notice);
}

CalibrationWindow* ChartEditorWindow::calibrationWindow() const {
    return m_calibration.data();
}

std::optional<double> ChartEditorWindow::keptOffsetMs() const {
    return m_settings ? m_settings->store().offsetMs() : std::nullopt;
}

void ChartEditorWindow::showCalibration() {
    if (!canCalibrate()) {
        return;
    }
    if (m_calibration == nullptr) {
        m_playback->stop(); // the clicks alone on the output
        m_calibration = new CalibrationWindow(
            m_makeCalibrationPlayer(),
            [this](double offsetMs) {
                if (!m_settings || !m_settings->store().setOffsetMs(offsetMs)) {
                    return false;
                }
                refreshStatus();
                return true;
            },
            keptOffsetMs(), this);
        m_calibration->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_calibration->show();
    m_calibration->raise();
    m_calibration->activateWindow();
}

void ChartEditorWindow::applyOffset() {
    const auto offset = keptOffsetMs();
    if (!offset) {
        notify(QStringLiteral("No offset yet: calibrate with Ctrl+K"));
        return;
    }
    const int lateMs = settings::WholeMs(*offset);
    const bool moved = m_editor.moveSelectedBy(-lateMs);
    changed();
    if (moved) {
        notify(QStringLiteral("Moved %1 ms %2: your offset %3 taken off (Ctrl+Z undoes it)")
                   .arg(std::abs(lateMs))
                   .arg(lateMs > 0 ? QStringLiteral("earlier") : QStringLiteral("later"))
                   .arg(OffsetText(*offset)));
    } else {
        notify(lateMs == 0  ? QStringLiteral("Nothing moved: your offset is 0 ms")
               : lateMs > 0 ? QStringLiteral("Nothing moved: the selection is at 0 ms already")
                            : QStringLiteral("Nothing moved: the selection is as late as a step "
                                             "file holds"));
    }
}

void ChartEditorWindow::notify(const QString& notice) {
    m_notice = notice;
    showStatus();
}

void ChartEditorWindow::changed() {
    setWindowTitle(QString::fromStdString(editor::EditorTitle(
        QFile::decodeName(m_editor.fileName().c_str()).toStdString(), m_editor.dirty())));
    m_playback->followNotes();
    m_view->update();
    refreshStatus();
}

QString ChartEditorWindow::statusText() const {
    const EditorPlayback& playback = *m_playback;
    QString ticks = playback.ticksOn() ? QStringLiteral("on") : QStringLiteral("off");
    if (!playback.hasTicks()) {
        ticks += QStringLiteral(" (not with this player)");
    }
    QString music = QStringLiteral("none (Ctrl+M)");
    if (!m_musicFile.empty()) {
        music = QFileInfo(QFile::decodeName(m_musicFile.c_str())).fileName();
        if (!playback.player().isOpen()) {
            music += QStringLiteral(" (cannot be played)");
        }
    }
    QString rate = QString::fromStdString(playback.rate().label()) + QStringLiteral(" ([ ] P)");
    if (!playback.hasRates()) {
        rate = QStringLiteral("Rate 1x (not with this player)");
    }
    QString text =
        QStringLiteral("%1  Cursor %2 ms  |  %3 ms/px  |  Ticks %4 (T)  |  %5 of %6 selected  "
                       "|  Music: %7\n%8  |  Punch-in: %9 (R)")
            .arg(playback.playing() ? QStringLiteral("Playing") : QStringLiteral("Stopped"))
            .arg(playback.cursorMs())
            .arg(m_timeline.msPerPixel())
            .arg(ticks)
            .arg(m_editor.selectedCount())
            .arg(m_editor.notes().size())
            .arg(music)
            .arg(rate)
            .arg(QString::fromStdString(playback.punch().label()));
    if (m_settings) {
        const auto offset = keptOffsetMs();
        text += offset ? QStringLiteral("  |  Your offset %1 (Ctrl+L)").arg(OffsetText(*offset))
                       : QStringLiteral("  |  Your offset: none yet (Ctrl+K)");
    }
    if (m_tempo) { // not yet while the window is being made
        text += QLatin1Char('\n') + m_tempo->statusText();
    }
    if (!m_notice.isEmpty()) {
        text += QLatin1Char('\n') + m_notice;
    }
    return text;
}

void ChartEditorWindow::showStatus() {
    m_status->setText(statusText());
    if (m_tempo) {
        m_tempo->refresh();
    }
    m_view->setPunchRange(punchIn().in(), punchIn().out());
}

void ChartEditorWindow::refreshStatus() {
    showStatus();
    if (m_commands) { // not yet while the window is being made
        m_commands->refresh();
    }
}

void ChartEditorWindow::refreshUnreadable() {
    m_unreadable->showLines(m_editor.chart().keptLines());
}

void ChartEditorWindow::closeMusic() {
    m_waves.stop();
    m_onsets->musicClosed();
    m_tempo->cancel();
    m_musicFile.clear();
    m_view->setWaveform(nullptr);
    m_playback->close();
    changed();
}

} // namespace zuvalo::gui
