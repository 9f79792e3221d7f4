#include "gui/editor/ChartEditorWindow.h"

#include "base/Error.h"
#include "base/EventStamp.h"
#include "editor/KeyRoute.h"
#include "editor/TakeMusic.h"
#include "gui/base/Dialogs.h"
#include "gui/base/Drops.h"
#include "gui/base/ErrorBox.h"
#include "gui/base/FileFilters.h"
#include "gui/base/KeyCodes.h"
#include "gui/editor/EditorCommands.h"
#include "gui/editor/KeyboardShortcutsWindow.h"
#include "gui/editor/TimelineView.h"
#include "gui/editor/UnreadableLinesPanel.h"
#include "gui/recorder/TForm1.h"
#include "media/RatePlayer.h"
#include "media/SeekablePlayer.h"
#include "media/TickTrack.h"
#include "stepdata/Lanes.h"
#include "stepdata/StepFile.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QVBoxLayout>

namespace zuvalo::gui {
namespace {

constexpr int kFrameMs = 16; // the cursor's refresh while playing

std::string LocalName(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

// A key as the routing sees it: a lane key counts only without Shift, Ctrl and Alt.
editor::KeyPress PressOf(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    return {modifiers == Qt::NoModifier && LaneForKey(VirtualKeyCode(event)) != nullptr,
            event.key() == Qt::Key_Escape || event.key() == Qt::Key_Space, event.isAutoRepeat()};
}

ChartEditorWindow::UnsavedAnswer AskWithBox(QWidget* parent) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Chart Editor"),
                    QStringLiteral("The chart has unsaved changes. Save them?"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save:
        return ChartEditorWindow::UnsavedAnswer::Save;
    case QMessageBox::Discard:
        return ChartEditorWindow::UnsavedAnswer::Discard;
    default:
        return ChartEditorWindow::UnsavedAnswer::Cancel;
    }
}

} // namespace

ChartEditorWindow::ChartEditorWindow(std::unique_ptr<MediaPlayer> player, Dialogs& dialogs,
                                     QWidget* parent)
    : QMainWindow(parent)
    , m_player(std::move(player))
    , m_ticks(dynamic_cast<TickTrack*>(m_player.get()))
    , m_seek(dynamic_cast<SeekablePlayer*>(m_player.get()))
    , m_ratePlayer(dynamic_cast<RatePlayer*>(m_player.get()))
    , m_dialogs(dialogs)
    , m_askUnsaved(AskWithBox)
    , m_waves(*this) {
    setObjectName(QStringLiteral("ChartEditor"));
    setAcceptDrops(true);

    auto* central = new QWidget(this);
    m_view = new TimelineView(m_editor, m_timeline, central);
    m_status = new QLabel(central);
    m_status->setAccessibleName(QStringLiteral("Editor status"));
    m_status->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_unreadable = new UnreadableLinesPanel(central);
    m_unreadable->showLines({});
    auto* body = new QHBoxLayout;
    body->addWidget(m_view, 1);
    body->addWidget(m_unreadable);
    auto* layout = new QVBoxLayout(central);
    layout->addLayout(body, 1);
    layout->addWidget(m_status);
    setCentralWidget(central);
    resize(editor::Timeline::kWidth + 260, 720);

    m_view->installEventFilter(this);
    m_view->onCursorRequested = [this](std::int32_t ms) {
        Guarded([&] { moveCursor(ms); });
    };
    m_view->onEdited = [this] {
        Guarded([this] { changed(); });
    };
    m_view->onViewChanged = [this] {
        refreshStatus();
    };
    m_frameTimer.setInterval(kFrameMs);
    connect(&m_frameTimer, &QTimer::timeout, this, GuardedSlot([this] { frame(); }));
    if (m_ticks != nullptr) {
        m_ticks->setTicksEnabled(m_ticksOn);
    }
    m_commands = std::make_unique<EditorCommands>(EditorCommandTable(*this), *this, *menuBar(),
                                                  [this] { return m_punch.active(); });
    m_view->setFocus(Qt::OtherFocusReason);
    changed();
}

ChartEditorWindow::~ChartEditorWindow() {
    m_waves.stop();
    m_frameTimer.stop();
    m_player->close();
}

std::int32_t ChartEditorWindow::cursorMs() const {
    return m_cursorMs;
}

QListWidget& ChartEditorWindow::unreadableLines() {
    return m_unreadable->list();
}

bool ChartEditorWindow::openChart(const QString& fileName) {
    return loadChart(fileName, true);
}

bool ChartEditorWindow::loadChart(const QString& fileName, bool withTakeMusic) {
    if (!settleUnsaved()) {
        return false;
    }
    try {
        StepList lines;
        LoadStepFile(LocalName(fileName), lines);
        m_editor.load(editor::Chart::fromLines(lines), LocalName(fileName));
    } catch (const std::exception& error) {
        ReportError(error);
        return false;
    }
    refreshUnreadable();
    changed();
    if (withTakeMusic) {
        const std::string music = editor::TakeMusicFile(LocalName(fileName));
        if (!music.empty()) {
            openMusic(QFile::decodeName(music.c_str()));
        }
    }
    return true;
}

bool ChartEditorWindow::openSteps(const StepList& steps, const QString& music) {
    if (!settleUnsaved()) {
        return false;
    }
    m_editor.load(editor::Chart::fromLines(steps), std::string());
    refreshUnreadable();
    changed();
    if (!music.isEmpty()) {
        openMusic(music);
    }
    return true;
}

void ChartEditorWindow::openFiles(const QString& chart, const QString& music) {
    if (!chart.isEmpty() && QFileInfo::exists(chart)) {
        loadChart(chart, music.isEmpty());
    } else if (!chart.isEmpty()) {
        m_editor.load(editor::Chart{}, LocalName(chart));
        refreshUnreadable();
        changed();
    }
    if (!music.isEmpty()) {
        openMusic(music);
    }
}

bool ChartEditorWindow::openMusic(const QString& fileName) {
    stopPlaying();
    m_player->close();
    m_player->setFileName(LocalName(fileName));
    try {
        m_player->open();
    } catch (const std::exception& error) {
        ReportError(error);
        refreshStatus();
        return false;
    }
    m_tickRevision = 0; // a new track: hand over the schedule again
    changed();
    moveCursor(0);
    m_view->setWaveform(nullptr);
    m_waves.start(LocalName(fileName), [this](std::shared_ptr<const Waveform> wave) {
        m_view->setWaveform(std::move(wave));
    });
    return true;
}

// The one reading of the player for lane keys.
std::int32_t ChartEditorWindow::keyInstantPosition(const QKeyEvent& event) const {
    return m_player->positionAt(EventInstantNow(event.timestamp()));
}

bool ChartEditorWindow::editorKey(const QKeyEvent& event) {
    // Only a lane key asks the player for its instant: no other key has a song time, and the
    // key stamp counters then count presses alone.
    switch (editor::RouteKey(PressOf(event), m_punch.active(), m_playing)) {
    case editor::KeyRoute::PunchPress:
        m_punch.laneKeyDown(VirtualKeyCode(event), keyInstantPosition(event));
        return true;
    case editor::KeyRoute::StopPunch:
        stopPlaying();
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
    return editor::RouteKey(PressOf(event), m_punch.active(), m_playing) !=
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
    Guarded([&] { settled = settleUnsaved(); });
    if (!settled) {
        event->ignore();
        return;
    }
    stopPlaying();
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

// Before the chart goes: true when it may (saved, discarded or clean), false to keep it.
bool ChartEditorWindow::settleUnsaved() {
    if (!m_editor.dirty()) {
        return true;
    }
    switch (m_askUnsaved(this)) {
    case UnsavedAnswer::Save:
        return save();
    case UnsavedAnswer::Discard:
        return true;
    case UnsavedAnswer::Cancel:
        return false;
    }
    return false;
}

bool ChartEditorWindow::save() {
    if (m_editor.fileName().empty()) {
        return saveAs();
    }
    try {
        m_editor.save(m_editor.fileName());
    } catch (const std::exception& error) {
        ReportError(error);
        return false;
    }
    changed();
    return true;
}

bool ChartEditorWindow::saveAs() {
    const auto chosen = m_dialogs.saveFile(this, StepFileFilter(kStepFileCaption));
    if (!chosen) {
        return false;
    }
    try {
        m_editor.save(editor::SaveAsName(LocalName(*chosen)));
    } catch (const std::exception& error) {
        ReportError(error);
        return false;
    }
    changed();
    return true;
}

void ChartEditorWindow::chooseChart() {
    if (const auto chosen = m_dialogs.openFile(this, StepFileFilter(kStepFileCaption))) {
        openChart(*chosen);
    }
}

void ChartEditorWindow::chooseMusic() {
    if (const auto chosen = m_dialogs.openFile(this, MusicFilter())) {
        openMusic(*chosen);
    }
}

void ChartEditorWindow::togglePlay() {
    if (m_playing) {
        stopPlaying();
        return;
    }
    if (!m_player->isOpen()) {
        throw Error("No music file is open: Ctrl+M opens one");
    }
    if (m_seek != nullptr) {
        m_seek->seek(m_cursorMs);
    }
    m_player->play();
    m_playing = true;
    m_frameTimer.start();
    refreshStatus();
}

// The rate chosen goes to the player; while playing, from where the music is at once.
void ChartEditorWindow::applyRate() {
    if (m_ratePlayer == nullptr) {
        return;
    }
    m_ratePlayer->setPlaybackSpeed(m_rate.num(), m_rate.den(), m_rate.keepPitch());
    if (m_playing && m_seek != nullptr) {
        m_seek->seek(m_player->position());
    }
}

void ChartEditorWindow::startPunchIn() {
    if (!m_player->isOpen()) {
        throw Error("No music file is open: Ctrl+M opens one");
    }
    stopPlaying();
    const std::int32_t from = m_punch.start();
    try {
        moveCursor(from);
        togglePlay();
    } catch (...) {
        m_punch.cancel();
        refreshStatus();
        throw;
    }
}

void ChartEditorWindow::stopPlaying() {
    m_punch.cancel();
    if (!m_playing) {
        refreshStatus();
        return;
    }
    m_playing = false;
    m_frameTimer.stop();
    if (m_player->isOpen()) {
        m_player->stop();
        m_cursorMs = m_player->position();
        m_view->setCursorMs(m_cursorMs);
    }
    refreshStatus();
}

std::int32_t ChartEditorWindow::endMs() const {
    std::int32_t end = m_editor.notes().empty() ? 0 : m_editor.notes().back().timeMs;
    if (m_player->isOpen()) {
        end = std::max(end, m_player->length());
    }
    return end;
}

void ChartEditorWindow::selectStep(bool back) {
    const auto to = back ? m_editor.selectPrevious(cursorMs()) : m_editor.selectNext(cursorMs());
    if (to) {
        moveCursor(*to);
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

void ChartEditorWindow::toggleTicks() {
    m_ticksOn = !m_ticksOn;
    if (m_ticks != nullptr) {
        m_ticks->setTicksEnabled(m_ticksOn);
    }
    refreshStatus();
}

void ChartEditorWindow::changeRate(bool (*change)(editor::PlaybackRate&)) {
    if (m_ratePlayer != nullptr && change(m_rate)) {
        applyRate();
    }
    refreshStatus();
}

void ChartEditorWindow::setPunchPoint(bool in) {
    if (in) {
        m_punch.setIn(cursorMs());
    } else {
        m_punch.setOut(cursorMs());
    }
    refreshStatus();
}

void ChartEditorWindow::showShortcuts() {
    if (m_shortcuts == nullptr) {
        m_shortcuts = new KeyboardShortcutsWindow(m_commands->table(), this);
    }
    m_shortcuts->show();
    m_shortcuts->raise();
    m_shortcuts->activateWindow();
}

void ChartEditorWindow::moveCursor(std::int32_t ms) {
    m_cursorMs = std::max(ms, 0);
    if (m_seek != nullptr && m_player->isOpen()) {
        m_seek->seek(m_cursorMs);
        m_cursorMs = m_playing ? m_player->position() : m_cursorMs;
    }
    m_view->setCursorMs(m_cursorMs);
    if (m_playing) {
        m_timeline.follow(m_cursorMs);
    } else {
        m_timeline.reveal(m_cursorMs);
    }
    m_view->update();
    refreshStatus();
}

// While playing: the cursor follows the player, and the view follows the cursor.
void ChartEditorWindow::frame() {
    if (!m_playing) {
        return;
    }
    m_cursorMs = m_player->position();
    m_view->setCursorMs(m_cursorMs);
    m_timeline.follow(m_cursorMs);
    m_view->update();
    if (m_punch.passed(m_cursorMs)) {
        // The range has been played through: its notes become the presses, and playback stops.
        m_punch.finish(m_editor);
        stopPlaying();
        changed();
        return;
    }
    if (m_cursorMs >= m_player->length()) {
        stopPlaying();
        return;
    }
    showStatus();
}

void ChartEditorWindow::changed() {
    setWindowTitle(QString::fromStdString(editor::EditorTitle(
        QFile::decodeName(m_editor.fileName().c_str()).toStdString(), m_editor.dirty())));
    if (m_ticks != nullptr && m_tickRevision != m_editor.revision()) {
        m_ticks->setTickTimes(m_editor.tickTimes());
        m_tickRevision = m_editor.revision();
    }
    m_view->update();
    refreshStatus();
}

QString ChartEditorWindow::statusText() const {
    QString ticks = m_ticksOn ? QStringLiteral("on") : QStringLiteral("off");
    if (m_ticks == nullptr) {
        ticks += QStringLiteral(" (not with this player)");
    }
    const QString music =
        m_player->isOpen() ? QFileInfo(QFile::decodeName(m_player->fileName().c_str())).fileName()
                           : QStringLiteral("none (Ctrl+M)");
    QString rate = QString::fromStdString(m_rate.label()) + QStringLiteral(" ([ ] P)");
    if (m_ratePlayer == nullptr) {
        rate = QStringLiteral("Rate 1x (not with this player)");
    }
    return QStringLiteral("%1  Cursor %2 ms  |  %3 ms/px  |  Ticks %4 (T)  |  %5 of %6 selected  "
                          "|  Music: %7\n%8  |  Punch-in: %9 (R)")
        .arg(m_playing ? QStringLiteral("Playing") : QStringLiteral("Stopped"))
        .arg(m_cursorMs)
        .arg(m_timeline.msPerPixel())
        .arg(ticks)
        .arg(m_editor.selectedCount())
        .arg(m_editor.notes().size())
        .arg(music)
        .arg(rate)
        .arg(QString::fromStdString(m_punch.label()));
}

void ChartEditorWindow::showStatus() {
    m_status->setText(statusText());
    m_view->setPunchRange(m_punch.in(), m_punch.out());
}

void ChartEditorWindow::refreshStatus() {
    showStatus();
    m_commands->refresh();
}

void ChartEditorWindow::refreshUnreadable() {
    m_unreadable->showLines(m_editor.chart().keptLines());
}

void ChartEditorWindow::closeMusic() {
    stopPlaying();
    m_waves.stop();
    m_view->setWaveform(nullptr);
    m_player->close();
    m_tickRevision = 0;
    changed();
    moveCursor(0);
}

} // namespace zuvalo::gui
