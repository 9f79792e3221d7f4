#include "gui/editor/EditorCommands.h"

#include "base/ProgramInfo.h"
#include "editor/ChartEditor.h"
#include "editor/PlaybackRate.h"
#include "gui/base/ErrorBox.h"
#include "gui/editor/ChartEditorWindow.h"
#include "gui/editor/EditorPlayback.h"
#include "gui/editor/EditorTempo.h"
#include "gui/editor/TimelineView.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include <array>

namespace zuvalo::gui {
namespace {

using editor::ChartEditor;
using editor::PlaybackRate;

constexpr std::array<const char*, 5> kMenuTitles{"&File", "&Edit", "&View", "&Play", "&Help"};

constexpr Qt::KeyboardModifiers kCountedModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

QList<QKeyCombination> ParseKeys(const char* keys) {
    QList<QKeyCombination> chords;
    for (const QKeySequence& sequence :
         QKeySequence::listFromString(QString::fromLatin1(keys), QKeySequence::PortableText)) {
        if (!sequence.isEmpty()) {
            chords.push_back(sequence[0]);
        }
    }
    return chords;
}

void ShowAbout(QWidget& parent) {
    QMessageBox::about(
        &parent, QStringLiteral("About Chart Editor"),
        QStringLiteral("<b>%1 %2</b><p>Records step charts for Zuvalo against their music, "
                       "previews them and fixes them in this chart editor.</p>"
                       "<p>Help &gt; Keyboard Shortcuts (F1) lists every key.</p>")
            .arg(QString::fromLatin1(kApplicationTitle), QString::fromLatin1(kProgramVersion)));
}

// The keys of the command `id` as people read them ("Ctrl+B").
QString KeysOf(ChartEditorWindow& w, const char* id) {
    for (const EditorCommand& command : w.commands().table()) {
        if (QString::fromLatin1(command.id) == QLatin1String(id)) {
            return KeysText(command);
        }
    }
    return {};
}

} // namespace

std::vector<EditorCommand> EditorCommandTable(ChartEditorWindow& w) {
    using M = EditorMenu;
    // An edit of the chart or its selection: the window follows it.
    const auto edit = [&w](auto change) {
        return [&w, change](const CommandCall& call) {
            change(w.chartEditor(), call);
            w.changed();
        };
    };
    const auto nudge = [edit](std::int32_t ms) {
        return edit([ms](ChartEditor& e, const CommandCall& call) {
            e.nudgeSelected(ms, call.autoRepeat);
        });
    };
    const auto lanes = [edit](int direction) {
        return edit(
            [direction](ChartEditor& e, const CommandCall&) { e.moveSelectedLanes(direction); });
    };
    EditorPlayback& p = w.playback();
    const auto rate = [&p](bool (*change)(PlaybackRate&)) {
        return [&p, change](const CommandCall&) {
            p.changeRate(change);
        };
    };
    const auto zoom = [&w](bool in) {
        return [&w, in](const CommandCall&) {
            w.zoom(in);
        };
    };
    const auto anyNotes = [&w] {
        return !w.chartEditor().notes().empty();
    };
    const auto anySelected = [&w] {
        return w.chartEditor().selectedCount() > 0;
    };
    EditorTempo& t = w.tempo();
    const auto tempo = [&t](void (EditorTempo::*command)()) {
        return [&t, command](const CommandCall&) {
            (t.*command)();
        };
    };
    const auto rates = [&p] {
        return p.hasRates();
    };

    // clang-format off
    return {
        {"file.openChart", M::File, "&Open Chart\u2026", "Ctrl+O", "open a chart",
         [&w](const CommandCall&) { w.chooseChart(); }},
        {"file.openMusic", M::File, "Open &Music\u2026", "Ctrl+M", "open a music file",
         [&w](const CommandCall&) { w.chooseMusic(); }},
        {"file.openTake", M::File, "Open &Take\u2026", "Ctrl+Shift+O",
         "the \"Open Take\u2026\" window: the kept takes, newest first; Enter opens the one "
         "selected with its music",
         [&w](const CommandCall&) { w.openTake(); }},
        {"file.save", M::File, "&Save", "Ctrl+S",
         "save (the same atomic writer as Save Steps)",
         [&w](const CommandCall&) { w.file().save(); }},
        {"file.saveAs", M::File, "Save &As\u2026", "Ctrl+Shift+S",
         "save under another name (\".zvl\" added when missing)",
         [&w](const CommandCall&) { w.file().saveAs(); }},
        {"file.export", M::File, "&Export\u2026", "Ctrl+E",
         "write the chart for another game: .sm, .ssc, .osu or .qua by the name's ending, with "
         "its tempo map; the status line says what moved to fit",
         [&w](const CommandCall&) {
             w.file().exportChart(w.musicFile(), KeysOf(w, "edit.findTempo"));
         }},
        {"file.close", M::File, "&Close", "Ctrl+W", "close the editor",
         [&w](const CommandCall&) { w.close(); }},

        {"edit.undo", M::Edit, "&Undo", "Ctrl+Z",
         "undo (without limit; a drag or a held nudge is one step)",
         edit([](ChartEditor& e, const CommandCall&) { e.undo(); }),
         [&w] { return w.chartEditor().canUndo(); }},
        {"edit.redo", M::Edit, "&Redo", "Ctrl+Shift+Z; Ctrl+Y", "redo",
         edit([](ChartEditor& e, const CommandCall&) { e.redo(); }),
         [&w] { return w.chartEditor().canRedo(); }},
        {"edit.selectAll", M::Edit, "Select &All", "Ctrl+A", "select every note",
         edit([](ChartEditor& e, const CommandCall&) { e.selectAll(); }), anyNotes},
        {"edit.selectNext", M::Edit, "Select &Next Note", "Tab",
         "select the next note from the cursor and move the cursor to it",
         [&w](const CommandCall&) { w.selectStep(false); }, anyNotes},
        {"edit.selectPrevious", M::Edit, "Select &Previous Note", "Shift+Tab",
         "select the previous note from the cursor and move the cursor to it",
         [&w](const CommandCall&) { w.selectStep(true); }, anyNotes},
        {"edit.delete", M::Edit, "&Delete", "Del", "remove the selection",
         edit([](ChartEditor& e, const CommandCall&) { e.deleteSelected(); }), anySelected},
        {"edit.snapOnsets", M::Edit, "Snap to &Onsets", "Shift+Q",
         "move each selected note to the music's nearest onset within 30 ms (the marks beside "
         "the waveform), as one undo step; the status line says how many moved and stayed",
         [&w](const CommandCall&) { w.snapToOnsets(); }, anySelected},
        {"edit.nudgeEarlier", M::Edit, "Nudge 1 ms &Earlier", "Alt+Up",
         "move the selection 1 ms earlier (select all and nudge shifts the whole chart)",
         nudge(-1), anySelected},
        {"edit.nudgeLater", M::Edit, "Nudge 1 ms &Later", "Alt+Down",
         "move the selection 1 ms later", nudge(1), anySelected},
        {"edit.nudgeEarlier10", M::Edit, "Nudge 10 ms Earlier", "Alt+Shift+Up",
         "move the selection 10 ms earlier", nudge(-10), anySelected},
        {"edit.nudgeLater10", M::Edit, "Nudge 10 ms Later", "Alt+Shift+Down",
         "move the selection 10 ms later", nudge(10), anySelected},
        {"edit.laneLeft", M::Edit, "Move to Lane on the Lef&t", "Alt+Left",
         "move the selection to the lane on its left (not past the edge lanes)", lanes(-1),
         anySelected},
        {"edit.laneRight", M::Edit, "Move to Lane on the Ri&ght", "Alt+Right",
         "move the selection to the lane on its right (not past the edge lanes)", lanes(1),
         anySelected},
        {"edit.applyOffset", M::Edit, "Take O&ff Your Offset", "Ctrl+L",
         "move the selection by your kept offset (23 ms late: 23 ms earlier), as one undo step",
         [&w](const CommandCall&) { w.applyOffset(); },
         [&w] { return w.hasSettings() && w.chartEditor().selectedCount() > 0; }},
        {"edit.findTempo", M::Edit, "F&ind Tempo", "Ctrl+B",
         "find the tempo map from the music and the notes; replaces the map as one undo step",
         tempo(&EditorTempo::findTempo)},
        {"edit.tempo", M::Edit, "Te&mpo\u2026", "Ctrl+T",
         "the tempo window: BPM, first beat, beats per bar for the segment at the cursor, the "
         "alternatives, add / remove a segment at the cursor; every change one undo step",
         tempo(&EditorTempo::showWindow)},
        {"edit.quantize", M::Edit, "&Quantize Selection", "Q",
         "quantize the selection: each note to the nearest grid line at the divisor, the line's "
         "time rounded to the nearest ms; one undo step",
         tempo(&EditorTempo::quantize), anySelected},
        {"edit.snap", M::Edit, "&Snap to Grid", "S",
         "snap on / off (off at start): notes added by lane keys (while playing and in a "
         "punch-in) and dragged notes land on the nearest grid line",
         tempo(&EditorTempo::toggleSnap), {}, [&w] { return w.chartEditor().snap(); }},

        {"view.zoomIn", M::View, "Zoom &In", "+; =; Ctrl++; Ctrl+=",
         "zoom in, down to 1 ms per pixel", zoom(true)},
        {"view.zoomOut", M::View, "Zoom &Out", "-; Ctrl+-", "zoom out, up to 100 ms per pixel",
         zoom(false)},
        {"view.ticks", M::View, "Assist &Ticks", "T",
         "assist ticks on/off: a click mixed into the music at each note's own frame (on at "
         "start)",
         [&p](const CommandCall&) { p.toggleTicks(); }, {}, [&p] { return p.ticksOn(); }},
        {"view.grid", M::View, "&Grid", "G",
         "grid shown / hidden (shown once a map exists): bar, beat and divisor lines, and beside "
         "each note more than 5 ms off its nearest line its distance in ms",
         tempo(&EditorTempo::toggleGrid), {}, [&w] { return w.view().gridShown(); }},
        {"view.coarserGrid", M::View, "&Coarser Grid", ",",
         "divisor coarser: 1, 2, 3, 4, 6, 8, 12, 16 lines a beat (4 at start)",
         tempo(&EditorTempo::coarser)},
        {"view.finerGrid", M::View, "&Finer Grid", ".", "divisor finer, up to 16 lines a beat",
         tempo(&EditorTempo::finer)},

        {"play.playPause", M::Play, "&Play / Pause", "Space", "play / pause from the cursor",
         [&p](const CommandCall& call) {
             if (!call.autoRepeat) {
                 p.togglePlay();
             }
         }, {}, {}, true},
        {"play.stop", M::Play, "&Stop", "Esc",
         "stop playing; a punch-in stopped before its out point changes nothing",
         [&p](const CommandCall&) { p.stop(); }, {}, {}, true},
        {"play.start", M::Play, "Go to &Start", "Home", "move the cursor to the start",
         [&p](const CommandCall&) { p.moveCursor(0); }},
        {"play.end", M::Play, "Go to &End", "End",
         "move the cursor to the end of the music (or of the last note, when later)",
         [&p](const CommandCall&) { p.moveCursor(p.endMs()); }},
        {"play.slower", M::Play, "Slo&wer", "[",
         "play slower: 0.25x, 0.5x, 0.75x, 1x (shown under the timeline, e.g. \"Rate 0.5x, "
         "pitch kept\")",
         rate([](PlaybackRate& r) { return r.slower(); }), rates},
        {"play.faster", M::Play, "&Faster", "]", "play faster, up to the music's own speed",
         rate([](PlaybackRate& r) { return r.faster(); }), rates},
        {"play.keepPitch", M::Play, "&Keep Pitch", "P",
         "slowed playback keeps the pitch (the default) or plays as tape speed does, the pitch "
         "following the rate",
         rate([](PlaybackRate& r) { r.togglePitch(); return true; }), rates,
         [&p] { return p.rate().keepPitch(); }},
        {"play.punchInPoint", M::Play, "Set Punch &In Point", "I",
         "set the punch-in's in point at the cursor (drawn across the lanes)",
         [&p](const CommandCall&) { p.setPunchPoint(true); }},
        {"play.punchOutPoint", M::Play, "Set Punch &Out Point", "O",
         "set the punch-in's out point at the cursor",
         [&p](const CommandCall&) { p.setPunchPoint(false); }},
        {"play.punchIn", M::Play, "Punch In and &Record", "R",
         "punch-in: plays from 2 s of song time before the in point at the current rate; the "
         "lane keys pressed from the in point up to (not including) the out point replace the "
         "notes of that range, as one undo step, once the playback has passed the out point "
         "(then it stops)",
         [&p](const CommandCall&) { p.startPunchIn(); }},
        {"play.calibrate", M::Play, "&Calibrate Your Offset\u2026", "Ctrl+K",
         "measure how late you press against clicks (the window \"Calibration\"); Enter there "
         "keeps it and the status line shows it (\"Your offset +23 ms\")",
         [&w](const CommandCall&) { w.showCalibration(); },
         [&w] { return w.canCalibrate(); }},

        {"help.shortcuts", M::Help, "&Keyboard Shortcuts", "F1",
         "list every key (the window \"Keyboard Shortcuts\")",
         [&w](const CommandCall&) { w.showShortcuts(); }, {}, {}, true},
        {"help.about", M::Help, "&About", "", "what this program is, and its version",
         [&w](const CommandCall&) { ShowAbout(w); }, {}, {}, true},
    };
    // clang-format on
}

const std::vector<EditorInput>& EditorInputs() {
    static const std::vector<EditorInput> inputs{
        {"Z Left Down Up Right X while playing",
         "add a note in that lane at the key's own instant"},
        {"a click on the ruler", "move the cursor to that time"},
        {"wheel, Ctrl+wheel", "scroll; zoom"},
        {"click, Shift+click, Ctrl+click, drag on empty lanes",
         "select a note, a run, one more; a band of time and lanes"},
        {"drag a selected note", "move the selection in time and lane"},
    };
    return inputs;
}

QString KeysText(const EditorCommand& command) {
    QStringList keys;
    for (const QKeyCombination chord : ParseKeys(command.keys)) {
        QString text = QKeySequence(chord).toString(QKeySequence::PortableText);
        if (chord.key() == Qt::Key_Delete) {
            text.replace(QStringLiteral("Del"), QStringLiteral("Delete"));
        } else if (chord.key() == Qt::Key_Escape) {
            text.replace(QStringLiteral("Esc"), QStringLiteral("Escape"));
        }
        keys << text;
    }
    return keys.join(QStringLiteral(", "));
}

QString MenuName(EditorMenu menu) {
    return PlainText(kMenuTitles.at(static_cast<std::size_t>(menu)));
}

QString PlainText(const char* text) {
    QString plain = QString::fromUtf8(text);
    plain.remove(QLatin1Char('&'));
    plain.remove(QChar(0x2026));
    return plain;
}

EditorCommands::EditorCommands(std::vector<EditorCommand> table, QWidget& window, QMenuBar& menuBar,
                               std::function<bool()> punchingIn)
    : m_table(std::move(table))
    , m_punchingIn(std::move(punchingIn)) {
    for (const char* title : kMenuTitles) {
        m_menus.push_back(menuBar.addMenu(QString::fromLatin1(title)));
        // What a menu shows is up to date when it opens.
        QObject::connect(m_menus.back(), &QMenu::aboutToShow, &window, [this] { refresh(); });
    }
    for (std::size_t i = 0; i < m_table.size(); ++i) {
        const EditorCommand& command = m_table[i];
        m_keys.push_back(ParseKeys(command.keys));
        auto* action = new QAction(QString::fromUtf8(command.text), &window);
        action->setObjectName(QString::fromLatin1(command.id));
        QList<QKeySequence> shortcuts;
        for (const QKeyCombination chord : m_keys.back()) {
            shortcuts << QKeySequence(chord);
        }
        action->setShortcuts(shortcuts);
        action->setCheckable(static_cast<bool>(command.checked));
        action->setAutoRepeat(false); // a held key repeats through the timeline's keys alone
        QObject::connect(action, &QAction::triggered, &window,
                         GuardedSlot([this, i] { run(i, CommandCall{}); }));
        menu(command.menu)->addAction(action);
        m_actions.push_back(action);
    }
    window.addActions(QList<QAction*>(m_actions.begin(), m_actions.end()));
    refresh();
}

QAction* EditorCommands::action(const QString& id) const {
    for (QAction* action : m_actions) {
        if (action->objectName() == id) {
            return action;
        }
    }
    return nullptr;
}

std::size_t EditorCommands::indexOf(QKeyCombination chord) const {
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        if (m_keys[i].contains(chord)) {
            return i;
        }
    }
    return m_keys.size();
}

const EditorCommand* EditorCommands::commandFor(const QKeyEvent& event) const {
    Qt::KeyboardModifiers modifiers = event.modifiers() & kCountedModifiers;
    auto key = static_cast<Qt::Key>(event.key());
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        modifiers |= Qt::ShiftModifier;
    }
    std::size_t found = indexOf(QKeyCombination(modifiers, key));
    if (found == m_table.size() && modifiers.testFlag(Qt::ShiftModifier)) {
        found = indexOf(QKeyCombination(modifiers & ~Qt::ShiftModifier, key));
    }
    return found < m_table.size() ? &m_table[found] : nullptr;
}

bool EditorCommands::runKey(const QKeyEvent& event) {
    const EditorCommand* command = commandFor(event);
    if (command == nullptr) {
        return false;
    }
    run(static_cast<std::size_t>(command - m_table.data()), CommandCall{event.isAutoRepeat()});
    return true;
}

void EditorCommands::trigger(const QString& id) {
    QAction* found = action(id);
    if (found != nullptr) {
        found->trigger();
    }
}

bool EditorCommands::enabled(const EditorCommand& command) const {
    if (!command.duringPunchIn && m_punchingIn()) {
        return false;
    }
    return !command.enabled || command.enabled();
}

void EditorCommands::run(std::size_t index, const CommandCall& call) {
    if (enabled(m_table[index])) {
        m_table[index].run(call);
    }
}

void EditorCommands::refresh() {
    for (std::size_t i = 0; i < m_table.size(); ++i) {
        m_actions[i]->setEnabled(enabled(m_table[i]));
        if (m_table[i].checked) {
            m_actions[i]->setChecked(m_table[i].checked());
        }
    }
}

} // namespace zuvalo::gui
