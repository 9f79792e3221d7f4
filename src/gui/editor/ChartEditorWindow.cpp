/*
 * Joins the parts of the chart editor into one window and passes events between them. Most parts
 * know nothing of each other: they report through callbacks set in the constructor, and those lead
 * to one of three refresh steps. changed() is the widest and calls refreshStatus(), which calls
 * showStatus(). Charts come in through m_file and music through m_music; opening or closing music
 * first cancels the work of m_tempo.
 */
#include "gui/editor/ChartEditorWindow.h"

#include "editor/TakeMusic.h"
#include "gui/base/Drops.h"
#include "gui/base/ErrorBox.h"
#include "gui/base/FileFilters.h"
#include "gui/editor/ChartFile.h"
#include "gui/editor/EditorCalibration.h"
#include "gui/editor/EditorCommands.h"
#include "gui/editor/EditorKeys.h"
#include "gui/editor/EditorMusic.h"
#include "gui/editor/EditorPlayback.h"
#include "gui/editor/EditorSettings.h"
#include "gui/editor/EditorShape.h"
#include "gui/editor/EditorStatus.h"
#include "gui/editor/EditorTempo.h"
#include "gui/editor/EditorTestPlay.h"
#include "gui/editor/KeyName.h"
#include "gui/editor/KeyboardShortcutsWindow.h"
#include "gui/editor/OverviewStrip.h"
#include "gui/editor/TimelineView.h"
#include "gui/editor/UnreadableLinesPanel.h"
#include "gui/takes/OpenTakeWindow.h"
#include "settings/SettingsStore.h"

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
// The order of construction matters. playback() reaches through m_playback, so that comes before
// the strip, calibration, test play and music; m_music needs m_onsets, and m_keys needs
// m_commands. The closing changed() uses nearly all of them, so a new part that it refreshes must
// be made before it.
ChartEditorWindow::ChartEditorWindow(std::unique_ptr<MediaPlayer> player, Dialogs& dialogs,
                                     QWidget* parent)
    : QMainWindow(parent)
    , m_file(std::make_unique<ChartFile>(m_editor, dialogs, *this))
    , m_dialogs(dialogs) {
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
    // The width adds up what stands side by side: the timeline, the strip, one gap between them
    // and the outer margins. A change to the row's widgets or spacing must be matched here.
    resize(editor::Timeline::kWidth + OverviewStrip::kWidth + body->spacing() + margins.left() +
               margins.right(),
           720);

    m_playback = std::make_unique<EditorPlayback>(std::move(player), m_editor, m_timeline, *m_view);
    m_overview = new OverviewStrip(m_editor, m_timeline, playback(), central);
    body->addWidget(m_overview); // the lanes and the strip share the width
    m_overview->onViewMoved = [this] {
        m_view->update();
        refreshStatus();
    };
    playback().onStateChanged = [this] {
        refreshStatus();
    };
    // Only the status is shown again here; the commands are refreshed on state changes, through
    // refreshStatus().
    playback().onFrame = [this] {
        showStatus();
    };
    playback().onNotesChanged = [this] {
        changed();
    };
    m_calibration = std::make_unique<EditorCalibration>(playback(), *this);
    m_testPlay = std::make_unique<EditorTestPlay>(m_editor, playback(), *m_view, *this);
    // Asked for when needed rather than passed once, so a calibration made later in the session is
    // picked up.
    m_testPlay->keptOffset = [this] {
        return m_calibration->keptOffsetMs();
    };
    m_testPlay->onChartMoved = [this] {
        changed();
    };
    m_onsets = std::make_unique<EditorOnsets>(m_editor, *m_view, *this);
    m_music = std::make_unique<EditorMusic>(playback(), *m_view, *m_onsets, *this);
    m_tempo = std::make_unique<EditorTempo>(m_editor, *m_view, *this);
    // These callbacks read the cursor and the music file at the moment of the call, so m_tempo
    // holds no copy that could go stale.
    m_tempo->cursorMs = [this] {
        return cursorMs();
    };
    m_tempo->musicPath = [this] {
        return musicFile();
    };
    m_tempo->onChanged = [this] {
        changed();
    };
    m_file->onLoaded = [this] {
        // Cleared before changed(), which would otherwise show the previous chart's notice again
        // under the new chart.
        m_notice.clear();
        m_tempo->cancel();
        refreshUnreadable();
        changed();
    };
    m_file->onSaved = [this] {
        changed();
    };
    m_file->onNotice = [this](const QString& notice) {
        notify(notice);
    };

    m_view->installEventFilter(this);
    m_view->onCursorRequested = [this](std::int32_t ms) {
        Guarded([&] { playback().moveCursor(ms); });
    };
    m_view->onEdited = [this] {
        Guarded([this] { changed(); });
    };
    m_view->onViewChanged = [this] {
        refreshStatus();
    };
    m_shape = std::make_unique<EditorShape>(*this);
    m_commands = std::make_unique<EditorCommands>(EditorCommandTable(*this), *this, *menuBar(),
                                                  [this] { return punchIn().active(); });
    m_keys = std::make_unique<EditorKeys>(m_editor, playback(), *m_commands, [this] { changed(); });
    m_recentMenu = new QMenu(QStringLiteral("Open &Recent"), this);
    // Placed just before Save, which is found by its command id; the id must exist in the command
    // table.
    m_commands->menu(EditorMenu::File)
        ->insertMenu(m_commands->action(QStringLiteral("file.save")), m_recentMenu);
    // Refilled each time it opens, so it shows the current list. Until setSettings() has been
    // called it stays empty.
    connect(m_recentMenu, &QMenu::aboutToShow, this, [this] {
        m_recentMenu->clear();
        if (m_settings) {
            m_settings->fillRecentMenu(*m_recentMenu);
        }
    });
    m_view->setFocus(Qt::OtherFocusReason);
    changed();
}

// Stopped in the body, while the members still exist: the callbacks given to m_tempo reach into
// this window, its playback and its music.
ChartEditorWindow::~ChartEditorWindow() {
    m_music->stop();
    m_tempo->cancel();
}

void ChartEditorWindow::setSettings(settings::SettingsStore& store) {
    m_settings = std::make_unique<EditorSettings>(store, *this, m_dialogs);
    // The file and calibration parts get the store before restore() runs, so that whatever it
    // reopens finds them ready.
    m_file->setSettings(&store);
    m_calibration->setStore(&store);
    m_settings->restore();
}

void ChartEditorWindow::setWaveformSource(WaveformSource source) {
    m_music->setWaveformSource(std::move(source));
}

const std::string& ChartEditorWindow::musicFile() const {
    return m_music->file();
}

void ChartEditorWindow::setTempoSource(TempoCandidates source) {
    m_tempo->setSource(std::move(source));
}

void ChartEditorWindow::setPlaysFolder(const std::string& folder) {
    m_testPlay->setPlaysFolder(folder);
}

editor::Playback& ChartEditorWindow::playback() {
    return m_playback->core();
}

const editor::Playback& ChartEditorWindow::playback() const {
    return m_playback->core();
}

MediaPlayer& ChartEditorWindow::player() {
    return playback().player();
}
const editor::PlaybackRate& ChartEditorWindow::playbackRate() const {
    return playback().rate();
}
const editor::PunchIn& ChartEditorWindow::punchIn() const {
    return playback().punch();
}
std::int32_t ChartEditorWindow::cursorMs() const {
    return playback().cursorMs();
}
bool ChartEditorWindow::playing() const {
    return playback().playing();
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

// The music named by the chart itself wins; the music of a take is looked for only when the chart
// names none and the caller allows it. The result tells only whether the chart was loaded: a music
// file that fails to open still gives true.
bool ChartEditorWindow::loadChart(const QString& fileName, bool withTakeMusic) {
    if (!m_file->load(fileName)) {
        return false;
    }
    if (!m_file->chartMusic().isEmpty()) {
        openMusic(m_file->chartMusic());
    } else if (withTakeMusic) {
        const std::string music = editor::TakeMusicFile(LocalName(fileName));
        if (!music.empty()) {
            openMusic(QFile::decodeName(music.c_str()));
        }
    }
    return true;
}

bool ChartEditorWindow::openSteps(const StepList& steps, const QString& music,
                                  const QString& takeName) {
    if (!m_file->load(steps, takeName)) {
        return false;
    }
    if (!music.isEmpty()) {
        openMusic(music);
    }
    return true;
}

// A chart path that doesn't exist starts a new chart under that name. When music is given as well,
// the search for a take's music is skipped. Music named by the chart is still opened first, and
// the given file is opened after it, so the given one has the last word.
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
    // Cancelled before the open is tried, so tempo work ends even when the file can't be opened.
    m_tempo->cancel();
    if (!m_music->open(fileName)) {
        refreshStatus();
        return false;
    }
    changed();
    // Comes after changed(), so the window already shows the new music when the reading starts.
    m_music->readMusic();
    return true;
}

bool ChartEditorWindow::editorKey(const QKeyEvent& event) {
    return m_keys->press(event);
}

bool ChartEditorWindow::eventFilter(QObject* watched, QEvent* event) {
    // Qt asks with ShortcutOverride before it fires a menu shortcut. Accepting it makes the key
    // arrive as an ordinary KeyPress, handled below; without this a menu command with the same key
    // would take it.
    if (watched == m_view && event->type() == QEvent::ShortcutOverride &&
        m_keys->takes(static_cast<const QKeyEvent&>(*event))) {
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
    // Starts as false, so the window stays open unless settleUnsaved() says yes. Playback stops
    // and the settings are kept only after that, which leaves a refused close without effect on
    // either.
    bool settled = false;
    Guarded([&] { settled = m_file->settleUnsaved(); });
    if (!settled) {
        event->ignore();
        return;
    }
    playback().stop();
    if (m_settings) {
        m_settings->keep();
    }
    m_tempo->cancel();
    event->accept();
}

void ChartEditorWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (DroppedFile(event->mimeData(), ChartFileSuffixes()) ||
        DroppedFile(event->mimeData(), MusicSuffixes())) {
        event->acceptProposedAction();
    }
}

// A chart and a music file may come in one drop; each is opened as Ctrl+O and Ctrl+M open it.
void ChartEditorWindow::dropEvent(QDropEvent* event) {
    const auto chart = DroppedFile(event->mimeData(), ChartFileSuffixes());
    const auto music = DroppedFile(event->mimeData(), MusicSuffixes());
    if (!chart && !music) {
        return;
    }
    event->acceptProposedAction();
    Guarded([&] {
        // The chart goes first because opening it may bring in music of its own; the dropped music
        // then follows it. A chart that fails to open doesn't hold back the music.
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

// The search starts from the cursor, and the cursor then moves to the time found. With no step to
// go to it stays, but the window is still refreshed.
void ChartEditorWindow::selectStep(bool back) {
    const auto to = back ? m_editor.selectPrevious(cursorMs()) : m_editor.selectNext(cursorMs());
    if (to) {
        playback().moveCursor(*to);
    }
    changed();
}

void ChartEditorWindow::zoom(bool in) {
    // The zoom is centred on the middle of the view, for example 300 in a view 600 high.
    const double middle = m_timeline.viewHeight() / 2.0;
    if (in) {
        m_timeline.zoomIn(middle);
    } else {
        m_timeline.zoomOut(middle);
    }
    changed();
}

void ChartEditorWindow::showShortcuts() {
    // Made on first use and kept, so asking again brings the same window to the front.
    if (m_shortcuts == nullptr) {
        m_shortcuts = new KeyboardShortcutsWindow(m_commands->table(), this);
    }
    m_shortcuts->show();
    m_shortcuts->raise();
    m_shortcuts->activateWindow();
}

void ChartEditorWindow::openTake() {
    ShowOpenTake(*this, m_takesFolder, m_dialogs,
                 [this](const StepList& steps, const QString& music, const QString& take) {
                     return OpenTakeIn(*this, steps, music, take);
                 });
}

void ChartEditorWindow::snapToOnsets() {
    const QString notice = m_onsets->snapSelected();
    changed();
    notify(notice);
}

void ChartEditorWindow::setCalibrationPlayer(PlayerFactory makePlayer) {
    m_calibration->setPlayerFactory(std::move(makePlayer));
}

bool ChartEditorWindow::canCalibrate() const {
    return m_calibration->canCalibrate();
}

CalibrationWindow* ChartEditorWindow::calibrationWindow() const {
    return m_calibration->window();
}

void ChartEditorWindow::showCalibration() {
    m_calibration->show([this] { refreshStatus(); });
}

void ChartEditorWindow::applyOffset() {
    const auto offset = m_calibration->keptOffsetMs();
    if (!offset) {
        notify(QStringLiteral("No offset yet: calibrate with %1")
                   .arg(KeyName(editor::KeyOf("play.calibrate"))));
        return;
    }
    // The sign is turned round: a kept offset of 12 ms, meaning late presses, moves the selected
    // notes by -12 ms, that is earlier. The notice is told whether anything moved.
    const bool moved = m_editor.moveSelectedBy(-settings::WholeMs(*offset));
    changed();
    notify(AppliedOffsetNotice(*offset, moved));
}

// The text stays in the status until another notice replaces it or a loaded chart clears it.
void ChartEditorWindow::notify(const QString& notice) {
    m_notice = notice;
    showStatus();
}

// To be called after anything that alters the notes, the chart's name or its saved state. Playback
// follows the notes before the status is built, because the status text reads from playback.
void ChartEditorWindow::changed() {
    setWindowTitle(QString::fromStdString(
        editor::EditorTitle(QFile::decodeName(m_file->titleName().c_str()).toStdString(),
                            m_editor.dirty(), m_file->takeName().toStdString())));
    playback().followNotes();
    m_view->update();
    refreshStatus();
    m_shape->refresh();
}

QString ChartEditorWindow::statusText() const {
    return EditorStatusText({.playback = playback(),
                             .editor = m_editor,
                             .timeline = m_timeline,
                             .musicFile = musicFile(),
                             .keepsOffset = m_settings != nullptr,
                             .offsetMs = m_calibration->keptOffsetMs(),
                             .tempo = m_tempo.get(),
                             .notice = m_notice});
}

void ChartEditorWindow::showStatus() {
    m_status->setText(statusText());
    // The constructor sets callbacks that lead here before it makes m_tempo, hence the test.
    // m_overview has none and must exist by the first call.
    if (m_tempo) {
        m_tempo->refresh();
    }
    m_view->setPunchRange(punchIn().in(), punchIn().out());
    m_overview->update();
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
    // Cancelled while the music is still open, since m_tempo asks this window for the music's
    // path.
    m_tempo->cancel();
    m_music->close();
    changed();
}

} // namespace zuvalo::gui
