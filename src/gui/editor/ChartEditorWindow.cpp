#include "gui/editor/ChartEditorWindow.h"

#include "base/Error.h"
#include "base/EventStamp.h"
#include "editor/TakeMusic.h"
#include "gui/base/Dialogs.h"
#include "gui/base/Drops.h"
#include "gui/base/ErrorBox.h"
#include "gui/base/FileFilters.h"
#include "gui/base/KeyCodes.h"
#include "gui/editor/TimelineView.h"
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
#include <QMessageBox>
#include <QMimeData>
#include <QVBoxLayout>

namespace zuvalo::gui {
namespace {

constexpr int kFrameMs = 16; // the cursor's refresh while playing
constexpr int kNudgeMs = 1;
constexpr int kBigNudgeMs = 10;

std::string LocalName(const QString& name) {
    return QFile::encodeName(name).toStdString();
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
    : QWidget(parent, Qt::Window)
    , m_player(std::move(player))
    , m_ticks(dynamic_cast<TickTrack*>(m_player.get()))
    , m_seek(dynamic_cast<SeekablePlayer*>(m_player.get()))
    , m_ratePlayer(dynamic_cast<RatePlayer*>(m_player.get()))
    , m_dialogs(dialogs)
    , m_askUnsaved(AskWithBox) {
    setObjectName(QStringLiteral("ChartEditor"));
    setAcceptDrops(true);

    m_view = new TimelineView(m_editor, m_timeline, this);
    m_status = new QLabel(this);
    m_status->setAccessibleName(QStringLiteral("Editor status"));
    m_status->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_unreadableTitle = new QLabel(QStringLiteral("Lines not read as notes:"), this);
    m_unreadable = new QListWidget(this);
    m_unreadable->setFocusPolicy(Qt::NoFocus);
    m_unreadable->setAccessibleName(QStringLiteral("Lines not read as notes"));
    m_unreadable->setMinimumWidth(200);
    m_unreadable->setMaximumWidth(280);

    auto* side = new QVBoxLayout;
    side->addWidget(m_unreadableTitle);
    side->addWidget(m_unreadable, 1);
    auto* body = new QHBoxLayout;
    body->addWidget(m_view, 1);
    body->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(m_status);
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
    m_view->setFocus(Qt::OtherFocusReason);
    changed();
}

ChartEditorWindow::~ChartEditorWindow() {
    stopWaveform();
    m_frameTimer.stop();
    m_player->close();
}

std::int32_t ChartEditorWindow::cursorMs() const {
    return m_cursorMs;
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
    startWaveform(LocalName(fileName));
    return true;
}

// The one reading of the player for lane keys.
std::int32_t ChartEditorWindow::keyInstantPosition(const QKeyEvent& event) const {
    return m_player->positionAt(EventInstantNow(event.timestamp()));
}

bool ChartEditorWindow::editorKey(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const bool alt = modifiers.testFlag(Qt::AltModifier);
    const int key = event.key();
    const double middle = m_timeline.viewHeight() / 2.0;
    // Only a lane key asks the player for its instant: no other key has a song time, and the
    // key stamp counters then count presses alone.
    const bool laneKey =
        modifiers == Qt::NoModifier && LaneForKey(VirtualKeyCode(event)) != nullptr;

    // During a punch-in the lane keys are its presses, Escape (or Space) stops it, and every
    // other key waits until it has ended.
    if (m_punch.active()) {
        if (event.isAutoRepeat()) {
            return true;
        }
        if (key == Qt::Key_Escape || key == Qt::Key_Space) {
            stopPlaying();
        } else if (laneKey) {
            m_punch.laneKeyDown(VirtualKeyCode(event), keyInstantPosition(event));
        }
        return true;
    }

    if (alt && !ctrl) {
        switch (key) {
        case Qt::Key_Up:
        case Qt::Key_Down: {
            const int step = shift ? kBigNudgeMs : kNudgeMs;
            m_editor.nudgeSelected(key == Qt::Key_Up ? -step : step, event.isAutoRepeat());
            changed();
            return true;
        }
        case Qt::Key_Left:
        case Qt::Key_Right:
            m_editor.moveSelectedLanes(key == Qt::Key_Left ? -1 : 1);
            changed();
            return true;
        default:
            return false;
        }
    }
    // + and -, with Ctrl or without.
    if (key == Qt::Key_Plus || key == Qt::Key_Equal || key == Qt::Key_Minus) {
        if (key == Qt::Key_Minus) {
            m_timeline.zoomOut(middle);
        } else {
            m_timeline.zoomIn(middle);
        }
        changed();
        return true;
    }
    if (ctrl) {
        switch (key) {
        case Qt::Key_Z:
            if (shift) {
                m_editor.redo();
            } else {
                m_editor.undo();
            }
            changed();
            return true;
        case Qt::Key_Y:
            m_editor.redo();
            changed();
            return true;
        case Qt::Key_A:
            m_editor.selectAll();
            changed();
            return true;
        case Qt::Key_S:
            if (shift) {
                saveAs();
            } else {
                save();
            }
            return true;
        case Qt::Key_O:
            chooseChart();
            return true;
        case Qt::Key_M:
            chooseMusic();
            return true;
        default:
            return false;
        }
    }
    // While playing, the lane keys add notes; the arrows are lane keys then.
    if (m_playing && laneKey && !event.isAutoRepeat() &&
        m_editor.laneKeyDown(VirtualKeyCode(event), keyInstantPosition(event))) {
        changed();
        return true;
    }
    switch (key) {
    case Qt::Key_Space:
        if (!event.isAutoRepeat()) {
            togglePlay();
        }
        return true;
    case Qt::Key_Escape:
        stopPlaying();
        return true;
    case Qt::Key_Home:
        moveCursor(0);
        return true;
    case Qt::Key_BracketLeft:
    case Qt::Key_BracketRight:
        if (m_ratePlayer != nullptr &&
            (key == Qt::Key_BracketLeft ? m_rate.slower() : m_rate.faster())) {
            applyRate();
        }
        refreshStatus();
        return true;
    case Qt::Key_P:
        if (m_ratePlayer != nullptr) {
            m_rate.togglePitch();
            applyRate();
        }
        refreshStatus();
        return true;
    case Qt::Key_I:
        m_punch.setIn(cursorMs());
        refreshStatus();
        return true;
    case Qt::Key_O:
        m_punch.setOut(cursorMs());
        refreshStatus();
        return true;
    case Qt::Key_R:
        startPunchIn();
        return true;
    case Qt::Key_End: {
        std::int32_t end = m_editor.notes().empty() ? 0 : m_editor.notes().back().timeMs;
        if (m_player->isOpen()) {
            end = std::max(end, m_player->length());
        }
        moveCursor(end);
        return true;
    }
    case Qt::Key_T:
        m_ticksOn = !m_ticksOn;
        if (m_ticks != nullptr) {
            m_ticks->setTicksEnabled(m_ticksOn);
        }
        refreshStatus();
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        const bool back = key == Qt::Key_Backtab || shift;
        const auto to =
            back ? m_editor.selectPrevious(cursorMs()) : m_editor.selectNext(cursorMs());
        if (to) {
            moveCursor(*to);
        }
        changed();
        return true;
    }
    case Qt::Key_Delete:
        m_editor.deleteSelected();
        changed();
        return true;
    default:
        return false;
    }
}

bool ChartEditorWindow::eventFilter(QObject* watched, QEvent* event) {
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

// R: playback from before the in point at the current rate, the lane keys collected.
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

// Stopped before its out point, a punch-in changes nothing.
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
    }
    refreshStatus();
}

// After any change of the notes, the selection or the view.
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

void ChartEditorWindow::refreshStatus() {
    m_status->setText(statusText());
    m_view->setPunchRange(m_punch.in(), m_punch.out());
}

void ChartEditorWindow::refreshUnreadable() {
    m_unreadable->clear();
    for (const editor::KeptLine& kept : m_editor.chart().keptLines()) {
        m_unreadable->addItem(QStringLiteral("Line %1: %2")
                                  .arg(kept.lineNumber)
                                  .arg(QString::fromLatin1(
                                      kept.text.data(), static_cast<qsizetype>(kept.text.size()))));
    }
    const bool any = m_unreadable->count() > 0;
    m_unreadable->setVisible(any);
    m_unreadableTitle->setVisible(any);
}

void ChartEditorWindow::startWaveform(const std::string& path) {
    stopWaveform();
    m_view->setWaveform(nullptr);
    if (!m_waveformSource) {
        return;
    }
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_waveCancel = cancel;
    // The window joins the thread before it goes, and a result posted to it after that is
    // dropped with it.
    ChartEditorWindow* window = this;
    m_waveThread = std::thread([window, source = m_waveformSource, path, cancel] {
        std::optional<Waveform> wave;
        try {
            wave = source(path, *cancel);
        } catch (const std::exception&) {
            wave.reset(); // the editor works without a waveform; the player reports the file
        }
        if (!wave || cancel->load()) {
            return;
        }
        auto shared = std::make_shared<const Waveform>(std::move(*wave));
        QMetaObject::invokeMethod(
            window,
            [window, shared, cancel] {
                if (!cancel->load()) {
                    window->m_view->setWaveform(shared);
                }
            },
            Qt::QueuedConnection);
    });
}

void ChartEditorWindow::stopWaveform() {
    if (m_waveCancel) {
        m_waveCancel->store(true);
    }
    if (m_waveThread.joinable()) {
        m_waveThread.join();
    }
}

void ChartEditorWindow::closeMusic() {
    stopPlaying();
    stopWaveform();
    m_view->setWaveform(nullptr);
    m_player->close();
    m_tickRevision = 0;
    changed();
    moveCursor(0);
}

} // namespace zuvalo::gui
