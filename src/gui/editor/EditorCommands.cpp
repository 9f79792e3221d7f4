/*
 * Keeps the editor's commands in one table and drives the menus, shortcuts and keys from it.
 * EditorCommandTable fills the rows with closures over the EditorContext and looks up each row's
 * keys by its id. The EditorCommands constructor then makes one action per row, so m_table, m_keys
 * and m_actions share one index. A menu click and a key press both end in run(), which asks
 * enabled() again, so a command that is off in the menu does not run from the keyboard either.
 * refresh() copies the enabled and checked states onto the actions.
 */
#include "gui/editor/EditorCommands.h"

#include "base/ProgramInfo.h"
#include "editor/ChartCheck.h"
#include "editor/ChartEditor.h"
#include "editor/CommandKeys.h"
#include "editor/Playback.h"
#include "editor/PlaybackRate.h"
#include "editor/PunchIn.h"
#include "editor/Timeline.h"
#include "gui/base/ErrorBox.h"
#include "gui/editor/ChartFile.h"
#include "gui/editor/EditorContext.h"
#include "gui/editor/EditorShape.h"
#include "gui/editor/EditorTempo.h"
#include "gui/editor/EditorTestPlay.h"
#include "gui/editor/GridPainter.h"
#include "gui/editor/KeyName.h"
#include "gui/editor/TimelineView.h"
#include "play/Schedule.h"
#include "tempo/Grid.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include <algorithm>
#include <array>

namespace zuvalo::gui {
namespace {

using editor::ChartEditor;
using editor::kLaneCount;
using editor::PlaybackRate;
using editor::Timeline;

// MenuName indexes this list with the EditorMenu value, and the constructor makes the menus in
// this order, so a new menu needs its title at the place its enum value has.
constexpr std::array<const char*, 5> kMenuTitles{"&File", "&Edit", "&View", "&Play", "&Help"};

// The commands that start a group of their menu, after a separator: undo, selection, edits and
// the beat grid in Edit; the chart check apart from the view's own settings.
constexpr std::array<std::string_view, 4> kGroupStarts{"edit.selectAll", "edit.cut",
                                                       "edit.findTempo", "view.zoomIn"};

// Ctrl+1..6 and Ctrl+Shift+1..6, the lanes left to right.
constexpr std::array<const char*, kLaneCount> kSelectLaneIds{
    "edit.selectLane1", "edit.selectLane2", "edit.selectLane3",
    "edit.selectLane4", "edit.selectLane5", "edit.selectLane6"};
// Parallel to kSelectLaneIds: the same index is the same lane, left to right L, A, X, Y, B, R. The
// two lists for adding a lane follow the same order, and LaneSelectionRows reads all four with one
// index.
constexpr std::array<const char*, kLaneCount> kSelectLaneTexts{"Select Lane L", "Select Lane A",
                                                               "Select Lane X", "Select Lane Y",
                                                               "Select Lane B", "Select Lane R"};
constexpr std::array<const char*, kLaneCount> kAddLaneIds{"edit.addLane1", "edit.addLane2",
                                                          "edit.addLane3", "edit.addLane4",
                                                          "edit.addLane5", "edit.addLane6"};
constexpr std::array<const char*, kLaneCount> kAddLaneTexts{
    "Add Lane L to Selection", "Add Lane A to Selection", "Add Lane X to Selection",
    "Add Lane Y to Selection", "Add Lane B to Selection", "Add Lane R to Selection"};

// Other modifiers are masked off before a key is looked up. Qt marks keypad keys with a modifier
// of their own, so without the mask a 5 typed there would not match a row whose key is 5.
constexpr Qt::KeyboardModifiers kCountedModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

// Reads the portable spelling, which is the same in each language of the interface. Several keys
// for one command are separated by semicolons; a comma would join chords into one sequence, and
// only the first chord of a sequence is kept, so "Ctrl+X, Ctrl+C" yields Ctrl+X alone.
QList<QKeyCombination> ParseKeys(std::string_view keys) {
    QList<QKeyCombination> chords;
    const QString text = QString::fromLatin1(keys.data(), static_cast<qsizetype>(keys.size()));
    for (const QKeySequence& sequence :
         QKeySequence::listFromString(text, QKeySequence::PortableText)) {
        // An empty text or a part that holds no key gives an empty sequence, which has no first
        // chord to take.
        if (!sequence.isEmpty()) {
            chords.push_back(sequence[0]);
        }
    }
    return chords;
}

// The divisor ladder as texts name it: "1, 2, 3, 4, 6, 8, 12, 16".
QString DivisorLadder() {
    QStringList divisors;
    for (const int divisor : tempo::kDivisors) {
        divisors << QString::number(divisor);
    }
    return divisors.join(QStringLiteral(", "));
}

// The key named in the text is looked up when the box opens, so it follows a change of the
// command's key.
void ShowAbout(QWidget& parent) {
    QMessageBox::about(
        &parent, QStringLiteral("About Chart Editor"),
        QStringLiteral("<b>%1 %2</b><p>Records step charts for Zuvalo against their music, "
                       "previews them and fixes them in this chart editor.</p>"
                       "<p>Help &gt; Keyboard Shortcuts (%3) lists every key.</p>")
            .arg(QString::fromLatin1(kApplicationTitle), QString::fromLatin1(kProgramVersion),
                 KeyName(editor::KeyOf("help.shortcuts"))));
}

// The twelve rows that select a lane's notes or add them to the selection.
std::vector<EditorCommand> LaneSelectionRows(EditorShape& shape,
                                             const std::function<bool()>& anyNotes) {
    // First the six rows that select, then the six that add, each left to right; they appear in
    // the menu in that order.
    std::vector<EditorCommand> rows;
    for (const bool add : {false, true}) {
        for (int lane = 0; lane < kLaneCount; ++lane) {
            const auto at = static_cast<std::size_t>(lane);
            // LaneLetters takes a set of lanes as bits, so a single lane is passed as one bit:
            // lane 2 becomes the mask 4.
            const QString letter =
                QString::fromStdString(editor::LaneLetters(1U << static_cast<unsigned>(lane)));
            rows.push_back(
                {add ? kAddLaneIds.at(at) : kSelectLaneIds.at(at), EditorMenu::Edit,
                 add ? kAddLaneTexts.at(at) : kSelectLaneTexts.at(at),
                 (add ? QStringLiteral("add the notes of lane %1 to the selection")
                      : QStringLiteral("select the notes of lane %1 (the lanes left to right)"))
                     .arg(letter),
                 [&shape, lane, add](const CommandCall&) { shape.selectLane(lane, add); },
                 anyNotes});
        }
    }
    return rows;
}

} // namespace

// Playback, tempo and shape are fetched once, while the table is built, so they have to exist by
// then and last as long as a command can run. The file, the view and the test play are asked of
// the context at each call instead.
std::vector<EditorCommand> EditorCommandTable(EditorContext& w) {
    using M = EditorMenu;
    // An edit of the chart or its selection: the window follows it.
    const auto edit = [&w](auto change) {
        // The change is copied into the closure, because the row outlives this helper. Running
        // changed() after it brings title, ticks, view and status in line with the chart; the
        // other helpers below do not make that call.
        return [&w, change](const CommandCall& call) {
            change(w.chartEditor(), call);
            w.changed();
        };
    };
    // Hands on whether the key is repeating, so that the editor can make one undo step of a held
    // nudge. Negative is earlier: nudge(-kNudgeMs) is the row for Nudge 1 ms Earlier.
    const auto nudge = [edit](std::int32_t ms) {
        return edit([ms](ChartEditor& e, const CommandCall& call) {
            e.nudgeSelected(ms, call.autoRepeat);
        });
    };
    // Direction -1 is one lane to the left and 1 is one to the right.
    const auto lanes = [edit](int direction) {
        return edit(
            [direction](ChartEditor& e, const CommandCall&) { e.moveSelectedLanes(direction); });
    };
    editor::Playback& p = w.playback();
    // Takes a plain function pointer, so only lambdas without captures fit. They have to return a
    // bool, which is why the Keep Pitch row returns true itself after togglePitch(). The change
    // goes through Playback rather than to the rate directly.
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
    // This and the other conditions are stored as functions and asked again at each refresh() and
    // run(), so they answer for the chart as it is then, not as it was when the table was built.
    const auto anyNotes = [&w] {
        return !w.chartEditor().notes().empty();
    };
    const auto anySelected = [&w] {
        return w.chartEditor().selectedCount() > 0;
    };
    EditorTempo& t = w.tempo();
    // Binds a method of EditorTempo that takes no arguments, so a row can name it directly. The
    // shape helper below does the same for EditorShape.
    const auto tempo = [&t](void (EditorTempo::*command)()) {
        return [&t, command](const CommandCall&) {
            (t.*command)();
        };
    };
    // Used by the rows for slower, faster and pitch, which are off while the playback offers no
    // rates.
    const auto rates = [&p] {
        return p.hasRates();
    };
    EditorShape& s = w.shape();
    const auto shape = [&s](void (EditorShape::*command)()) {
        return [&s, command](const CommandCall&) {
            (s.*command)();
        };
    };
    // For the shape commands that need an argument, which a bare method pointer cannot carry, such
    // as rotate(-1) or scale(2.0).
    const auto transform = [&s](auto command) {
        return [&s, command](const CommandCall&) {
            command(s);
        };
    };
    // The rows of the submenu share this one title, because submenu() finds an existing submenu by
    // its text; a second spelling would open a second submenu.
    const char* const inTransform = "&Transform";

    // clang-format off
    std::vector<EditorCommand> table{
        {"file.openChart", M::File, "&Open Chart\u2026", "open a chart",
         [&w](const CommandCall&) { w.chooseChart(); }},
        {"file.openMusic", M::File, "Open &Music\u2026", "open a music file",
         [&w](const CommandCall&) { w.chooseMusic(); }},
        {"file.openTake", M::File, "Open &Take\u2026",
         "the \"Open Take\u2026\" window: the kept takes, newest first; Enter opens the one "
         "selected with its music",
         [&w](const CommandCall&) { w.openTake(); }},
        {"file.save", M::File, "&Save",
         "save (the same atomic writer as Save Steps)",
         [&w](const CommandCall&) { w.file().save(); }},
        {"file.saveAs", M::File, "Save &As\u2026",
         "save under another name (\".zvl\" added when missing)",
         [&w](const CommandCall&) { w.file().saveAs(); }},
        {"file.export", M::File, "&Export\u2026",
         "write the chart for another game: .sm, .ssc, .osu or .qua by the name's ending, with "
         "its tempo map; the status line says what moved to fit",
         [&w](const CommandCall&) {
             // The key's name goes along for the message shown when the chosen format needs a
             // tempo map and the chart has none.
             w.file().exportChart(w.musicFile(), KeyName(editor::KeyOf("edit.findTempo")));
         }},
        {"file.close", M::File, "&Close", "close the editor",
         [&w](const CommandCall&) { w.widget().close(); }},

        {"edit.undo", M::Edit, "&Undo",
         "undo (without limit; a drag or a held nudge is one step)",
         edit([](ChartEditor& e, const CommandCall&) { e.undo(); }),
         [&w] { return w.chartEditor().canUndo(); }},
        {"edit.redo", M::Edit, "&Redo", "redo",
         edit([](ChartEditor& e, const CommandCall&) { e.redo(); }),
         [&w] { return w.chartEditor().canRedo(); }},
        {"edit.selectAll", M::Edit, "Select &All", "select every note",
         edit([](ChartEditor& e, const CommandCall&) { e.selectAll(); }), anyNotes},
        {"edit.selectNext", M::Edit, "Select &Next Note",
         "select the next note from the cursor and move the cursor to it",
         [&w](const CommandCall&) { w.selectStep(false); }, anyNotes},
        {"edit.selectPrevious", M::Edit, "Select &Previous Note",
         "select the previous note from the cursor and move the cursor to it",
         [&w](const CommandCall&) { w.selectStep(true); }, anyNotes},
        {"edit.selectToStart", M::Edit, "Select to S&tart",
         "select the notes from the start to the cursor",
         [&s](const CommandCall&) { s.selectFromCursor(false); }, anyNotes},
        {"edit.selectToEnd", M::Edit, "Select to En&d",
         "select the notes from the cursor to the end",
         [&s](const CommandCall&) { s.selectFromCursor(true); }, anyNotes},

        {"edit.cut", M::Edit, "Cu&t", "cut the selection to the clipboard",
         shape(&EditorShape::cut), anySelected},
        {"edit.copy", M::Edit, "&Copy",
         "copy the selection to the clipboard as step lines (\"L 1520\"), which paste into a "
         "text editor too",
         shape(&EditorShape::copy), anySelected},
        {"edit.paste", M::Edit, "&Paste",
         "paste the clipboard's step lines at the cursor (the earliest note on the cursor, on its "
         "nearest grid line with snap on), the distances kept; the pasted notes become the "
         "selection",
         shape(&EditorShape::paste)},
        {"edit.duplicate", M::Edit, "D&uplicate",
         QStringLiteral("repeat the selection right after itself, whole bars later; needs a "
                        "beat grid (%1)").arg(KeyName(editor::KeyOf("edit.findTempo"))),
         shape(&EditorShape::duplicate), anySelected},
        {"edit.delete", M::Edit, "&Delete", "remove the selection",
         edit([](ChartEditor& e, const CommandCall&) { e.deleteSelected(); }), anySelected},
        {"edit.mirror", M::Edit, "&Mirror Lanes",
         "mirror the selection's lanes: L and R, A and B, X and Y change places",
         shape(&EditorShape::mirror), anySelected, {}, false, inTransform},
        {"edit.reverse", M::Edit, "&Reverse",
         "reverse the selection in time within its span",
         shape(&EditorShape::reverse), anySelected, {}, false, inTransform},
        {"edit.rotateLeft", M::Edit, "Rotate Lanes &Left",
         "every selected note one lane left, L going round to R",
         transform([](EditorShape& on) { on.rotate(-1); }), anySelected, {}, false,
         inTransform},
        {"edit.rotateRight", M::Edit, "Rotate Lanes Ri&ght",
         "every selected note one lane right, R going round to L",
         transform([](EditorShape& on) { on.rotate(1); }), anySelected, {}, false,
         inTransform},
        {"edit.shuffle", M::Edit, "&Shuffle Lanes",
         "one random swap of the six lanes for the selection, chords kept; the status line "
         "says the seed and the lanes moved",
         shape(&EditorShape::shuffle), anySelected, {}, false, inTransform},
        {"edit.expand", M::Edit, "&Expand 2:1",
         "twice the distances from the selection's first note (in beats with a map)",
         transform([](EditorShape& on) { on.scale(2.0); }), anySelected, {}, false,
         inTransform},
        {"edit.compress", M::Edit, "&Compress 1:2",
         "half the distances from the selection's first note (in beats with a map)",
         transform([](EditorShape& on) { on.scale(0.5); }), anySelected, {}, false,
         inTransform},
        {"edit.insertTime", M::Edit, "&Insert Time",
         "insert one grid line of time at the cursor: every note and tempo segment from the "
         "cursor on moves later",
         shape(&EditorShape::insertTime)},
        {"edit.removeTime", M::Edit, "Remo&ve Time",
         "remove one grid line of time at the cursor: the notes inside it go, later notes and "
         "segments move earlier",
         shape(&EditorShape::removeTime)},
        {"edit.snapOnsets", M::Edit, "Snap to &Onsets",
         QStringLiteral("move each selected note to the music's nearest onset within %1 ms (the "
                        "marks beside the waveform), as one undo step; the status line says how "
                        "many moved and stayed").arg(editor::kOnsetSnapWindowMs),
         [&w](const CommandCall&) { w.snapToOnsets(); }, anySelected},
        {"edit.nudgeEarlier", M::Edit, "Nudge 1 ms &Earlier",
         QStringLiteral("move the selection %1 ms earlier (select all and nudge shifts the whole "
                        "chart)").arg(editor::kNudgeMs),
         nudge(-editor::kNudgeMs), anySelected},
        {"edit.nudgeLater", M::Edit, "Nudge 1 ms &Later",
         QStringLiteral("move the selection %1 ms later").arg(editor::kNudgeMs),
         nudge(editor::kNudgeMs), anySelected},
        {"edit.nudgeEarlier10", M::Edit, "Nudge 10 ms Earlier",
         QStringLiteral("move the selection %1 ms earlier").arg(editor::kBigNudgeMs),
         nudge(-editor::kBigNudgeMs), anySelected},
        {"edit.nudgeLater10", M::Edit, "Nudge 10 ms Later",
         QStringLiteral("move the selection %1 ms later").arg(editor::kBigNudgeMs),
         nudge(editor::kBigNudgeMs), anySelected},
        {"edit.laneLeft", M::Edit, "Move to Lane on the Lef&t",
         "move the selection to the lane on its left (not past the edge lanes)", lanes(-1),
         anySelected},
        {"edit.laneRight", M::Edit, "Move to Lane on the Ri&ght",
         "move the selection to the lane on its right (not past the edge lanes)", lanes(1),
         anySelected},
        {"edit.applyOffset", M::Edit, "Take O&ff Your Offset",
         "move the selection by your kept offset (23 ms late: 23 ms earlier), as one undo step",
         [&w](const CommandCall&) { w.applyOffset(); },
         [&w] { return w.hasSettings() && w.chartEditor().selectedCount() > 0; }},
        {"edit.findTempo", M::Edit, "F&ind Tempo",
         "find the tempo map from the music and the notes; replaces the map as one undo step",
         tempo(&EditorTempo::findTempo)},
        {"edit.tempo", M::Edit, "Te&mpo\u2026",
         "the tempo window: BPM, first beat, beats per bar for the segment at the cursor, the "
         "alternatives, add / remove a segment at the cursor; every change one undo step",
         tempo(&EditorTempo::showWindow)},
        {"edit.quantize", M::Edit, "&Quantize Selection",
         "quantize the selection: each note to the nearest grid line at the divisor, the line's "
         "time rounded to the nearest ms; one undo step",
         tempo(&EditorTempo::quantize), anySelected},
        {"edit.snap", M::Edit, "&Snap to Grid",
         "snap on / off (off at start): notes added by lane keys (while playing and in a "
         "punch-in) and dragged notes land on the nearest grid line",
         tempo(&EditorTempo::toggleSnap), {}, [&w] { return w.chartEditor().snap(); }},

        {"view.chartCheck", M::View, "C&hart Check\u2026",
         QStringLiteral("the window \"Chart Check\": the chart's statistics and its problems "
                        "(one lane's notes closer than %1 ms or at one ms, notes before %2 ms or "
                        "after the music, unreadable lines, notes more than %3 ms off the grid); "
                        "Enter goes to one").arg(editor::kTooCloseMs).arg(editor::kEarliestRisingMs)
             .arg(editor::kOffGridLimitMs),
         shape(&EditorShape::showCheck)},
        {"view.zoomIn", M::View, "Zoom &In",
         QStringLiteral("zoom in, down to %1 ms per pixel").arg(Timeline::kMinMsPerPixel),
         zoom(true)},
        {"view.zoomOut", M::View, "Zoom &Out", 
         QStringLiteral("zoom out, up to %1 ms per pixel").arg(Timeline::kMaxMsPerPixel),
         zoom(false)},
        {"view.ticks", M::View, "Assist &Ticks",
         "assist ticks on/off: a click mixed into the music at each note's own frame (on at "
         "start)",
         [&p](const CommandCall&) { p.toggleTicks(); }, {}, [&p] { return p.ticksOn(); }},
        {"view.grid", M::View, "&Grid",
         QStringLiteral("grid shown / hidden (shown once a map exists): bar, beat and divisor "
                        "lines, and beside each note more than %1 ms off its nearest line its "
                        "distance in ms").arg(kShownOffGridMs),
         tempo(&EditorTempo::toggleGrid), {}, [&w] { return w.view().gridShown(); }},
        {"view.judgements", M::View, "&Judgements",
         "the last test play's judgement beside each note shown / hidden: a dot in its colour, "
         "a cross for a miss",
         [&w](const CommandCall&) { w.testPlay().toggleMarks(); }, {},
         [&w] { return w.testPlay().marksShown(); }},
        {"view.coarserGrid", M::View, "&Coarser Grid",
         QStringLiteral("divisor coarser: %1 lines a beat (%2 at start)")
             .arg(DivisorLadder()).arg(tempo::kStartDivisor),
         tempo(&EditorTempo::coarser)},
        {"view.finerGrid", M::View, "&Finer Grid", 
         QStringLiteral("divisor finer, up to %1 lines a beat").arg(tempo::kDivisors.back()),
         tempo(&EditorTempo::finer)},

        {"play.playPause", M::Play, "&Play / Pause", "play / pause from the cursor",
         [&p](const CommandCall& call) {
             // A held key would otherwise switch between playing and pausing at each repeat. Only
             // keys that come through runKey() can carry the repeat flag.
             if (!call.autoRepeat) {
                 p.togglePlay();
             }
         }, {}, {}, true},
        {"play.stop", M::Play, "&Stop",
         "stop playing; a punch-in stopped before its out point changes nothing",
         [&p](const CommandCall&) { p.stop(); }, {}, {}, true},
        {"play.start", M::Play, "Go to &Start", "move the cursor to the start",
         [&p](const CommandCall&) { p.moveCursor(0); }},
        {"play.end", M::Play, "Go to &End",
         "move the cursor to the end of the music (or of the last note, when later)",
         [&p](const CommandCall&) { p.moveCursor(p.endMs()); }},
        {"play.slower", M::Play, "Slo&wer",
         QStringLiteral("play slower: %1 (shown under the timeline, e.g. \"Rate 0.5x, pitch "
                        "kept\")").arg(QString::fromStdString(PlaybackRate::ladderText())),
         rate([](PlaybackRate& r) { return r.slower(); }), rates},
        {"play.faster", M::Play, "&Faster", "play faster, up to the music's own speed",
         rate([](PlaybackRate& r) { return r.faster(); }), rates},
        {"play.keepPitch", M::Play, "&Keep Pitch",
         "slowed playback keeps the pitch (the default) or plays as tape speed does, the pitch "
         "following the rate",
         rate([](PlaybackRate& r) { r.togglePitch(); return true; }), rates,
         [&p] { return p.rate().keepPitch(); }},
        {"play.punchInPoint", M::Play, "Set Punch &In Point",
         "set the punch-in's in point at the cursor (drawn across the lanes)",
         [&p](const CommandCall&) { p.setPunchPoint(true); }},
        {"play.punchOutPoint", M::Play, "Set Punch &Out Point",
         "set the punch-in's out point at the cursor",
         [&p](const CommandCall&) { p.setPunchPoint(false); }},
        {"play.punchIn", M::Play, "Punch In and &Record",
         QStringLiteral("punch-in: plays from %1 s of song time before the in point at the "
                        "current rate; the lane keys pressed from the in point up to (not "
                        "including) the out point replace the notes of that range, as one undo "
                        "step, once the playback has passed the out point (then it stops)")
             .arg(editor::PunchIn::kPreRollMs / 1000.0),
         [&p](const CommandCall&) { p.startPunchIn(); }},
        {"play.calibrate", M::Play, "&Calibrate Your Offset\u2026",
         "measure how late you press against clicks (the window \"Calibration\"); Enter there "
         "keeps it and the status line shows it (\"Your offset +23 ms\")",
         [&w](const CommandCall&) { w.showCalibration(); },
         [&w] { return w.canCalibrate(); }},
        {"play.testPlay", M::Play, "&Test Play",
         QStringLiteral("play the chart as the game will (the window \"Test Play\"), from %1 s "
                        "before the cursor (%2 first for the whole song) at the current rate: "
                        "the lane keys are judged at their own instants, %3 ends early, then "
                        "\"Test Play Results\"; every play is kept")
             .arg(play::kRiseMs / 1000.0)
             .arg(KeyName(editor::KeyOf("play.start")), KeyName(editor::KeyOf("play.stop"))),
         [&w](const CommandCall&) { w.testPlay().start(false); }},
        {"play.autoplay", M::Play, "&Autoplay",
         "the same with every note hit exactly on time: nothing judged or kept",
         [&w](const CommandCall&) { w.testPlay().start(true); }},

        {"help.shortcuts", M::Help, "&Keyboard Shortcuts",
         "list every key (the window \"Keyboard Shortcuts\")",
         [&w](const CommandCall&) { w.showShortcuts(); }, {}, {}, true},
        {"help.about", M::Help, "&About", "what this program is, and its version",
         [&w](const CommandCall&) { ShowAbout(w.widget()); }, {}, {}, true},
    };
    // clang-format on
    const auto lanesAt = std::find_if(table.begin(), table.end(), [](const EditorCommand& c) {
        // The lane rows belong right after this one, before Select to Start. The id has to stay in
        // the table: without it the search gives end(), and the position after that is not a valid
        // place to insert.
        return std::string_view(c.id) == "edit.selectPrevious";
    });
    const std::vector<EditorCommand> laneRows = LaneSelectionRows(s, anyNotes);
    // Inserting may move the table's storage, so lanesAt must not be used after this line.
    table.insert(lanesAt + 1, laneRows.begin(), laneRows.end());
    // Done last, so that the inserted lane rows get their keys as well. The rows are written
    // without keys, and the id alone ties a command to them.
    for (EditorCommand& command : table) {
        command.keys = editor::KeysOf(command.id);
    }
    return table;
}

const std::vector<EditorInput>& EditorInputs() {
    // These are the inputs that have no row in the command table, each with the words that
    // describe it. The list is built at the first call and lives until the program ends, so the
    // reference stays valid.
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

// Spells the keys out for people, starting from the parsed chords rather than from the raw text,
// so what is shown is what the editor matches. A command without keys gives an empty text.
QString KeysText(const EditorCommand& command) {
    QStringList keys;
    for (const QKeyCombination chord : ParseKeys(command.keys)) {
        QString text = QKeySequence(chord).toString(QKeySequence::PortableText);
        // The key is tested before the text is changed, so no other key's name is touched.
        // Shift+Del becomes Shift+Delete, and Esc below becomes Escape.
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
    // The enum value is the index, so the first menu gives "File"; a value beyond the titles
    // throws.
    return PlainText(kMenuTitles.at(static_cast<std::size_t>(menu)));
}

QString PlainText(const char* text) {
    QString plain = QString::fromUtf8(text);
    // Takes out the mark for the underlined letter, and the next line the ellipsis, so "Open
    // &Music" with its ellipsis reads "Open Music".
    plain.remove(QLatin1Char('&'));
    plain.remove(QChar(0x2026));
    return plain;
}

// Finds which digit key was pressed even when the layout or Shift makes it type another character.
// It tries the key Qt reports, then the native key code, then the key's position, and gives
// nothing when none of them is a digit.
std::optional<int> DigitRowDigit(const QKeyEvent& event, const QString& platform) {
    const int key = event.key();
    // Enough for a layout that types the digits without Shift, and for the keypad with Num Lock
    // on.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        return key - Qt::Key_0;
    }
    if (platform == QLatin1String("cocoa")) {
        return std::nullopt; // its key codes are neither characters nor X's
    }
    // The X key symbols and the Windows virtual keys of the digits are their characters' codes.
    const quint32 virtualKey = event.nativeVirtualKey();
    // On Windows the 1 key keeps the code of '1' even when Shift makes it type '!', so
    // Ctrl+Shift+1 is still found as 1.
    if (virtualKey >= '0' && virtualKey <= '9') {
        return static_cast<int>(virtualKey - '0');
    }
    // X and Wayland number the keys of the digit row 10 to 19, from 1 to 0, on every layout.
    if (platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"))) {
        const quint32 code = event.nativeScanCode();
        if (code >= 10 && code <= 19) {
            // Code 10 is the key 1 and code 18 the key 9, both nine more than their digit; 19 is
            // the 0 at the row's end and needs its own case. A French layout, where the plain 1
            // key types '&', is resolved here under X.
            return code == 19 ? 0 : static_cast<int>(code - 9);
        }
    }
    return std::nullopt;
}

// The slots capture this object, so it has to stay at its address while the window lives. The
// window is the context of each connection, which cuts them when it goes. punchingIn must hold a
// function, since enabled() calls it without a test.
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
        // Kept at the row's index, next to the action's own shortcuts, because runKey() matches
        // events against these lists and does not go through the action.
        m_keys.push_back(ParseKeys(command.keys));
        auto* action = new QAction(QString::fromUtf8(command.text), &window);
        // The id doubles as the object name, which is what action() and trigger() search by.
        action->setObjectName(QString::fromLatin1(command.id));
        QList<QKeySequence> shortcuts;
        for (const QKeyCombination chord : m_keys.back()) {
            shortcuts << QKeySequence(chord);
        }
        action->setShortcuts(shortcuts);
        // Only a row that can tell its state gets a check mark. Qt flips the mark by itself when
        // such an action is clicked; refresh() sets it back to what the row reports.
        action->setCheckable(static_cast<bool>(command.checked));
        action->setAutoRepeat(false); // a held key repeats through the timeline's keys alone
        // Holds the index and not a reference to the row, and ends in the same run() as a key
        // press.
        QObject::connect(action, &QAction::triggered, &window,
                         GuardedSlot([this, i] { run(i, CommandCall{}); }));
        QMenu* into = menu(command.menu);
        // No separator goes into an empty menu, so a menu does not begin with a line. In View the
        // chart check comes first, so the line falls between it and Zoom In. This runs before the
        // submenu is chosen, so the separator lands in the menu itself.
        if (std::find(kGroupStarts.begin(), kGroupStarts.end(), command.id) != kGroupStarts.end() &&
            !into->isEmpty()) {
            into->addSeparator();
        }
        // From here on the action goes into the submenu, which is made when the first row that
        // names it comes up and so sits at that row's place.
        if (command.submenu != nullptr) {
            into = submenu(into, QString::fromUtf8(command.submenu), window);
        }
        into->addAction(action);
        m_actions.push_back(action);
    }
    // A shortcut works through the widgets its action is added to; this ties the shortcuts to the
    // window itself and not just to its menus.
    window.addActions(QList<QAction*>(m_actions.begin(), m_actions.end()));
    // Asks the rows' conditions for the first time, so whatever they read (chart, playback, tempo,
    // view, test play) must be built before this object is.
    refresh();
}

// Gives the submenu of that title under that menu, making it at first use. Comparing the parent as
// well keeps equal titles in two menus apart.
QMenu* EditorCommands::submenu(QMenu* parent, const QString& title, QWidget& window) {
    for (QMenu* existing : m_submenus) {
        if (existing->parent() == parent && existing->title() == title) {
            return existing;
        }
    }
    m_submenus.push_back(parent->addMenu(title));
    // A submenu opens on its own, so it refreshes the states just as the top menus do.
    QObject::connect(m_submenus.back(), &QMenu::aboutToShow, &window, [this] { refresh(); });
    return m_submenus.back();
}

// Looks through the actions in table order; an unknown id gives nullptr, which trigger() passes
// over in silence.
QAction* EditorCommands::action(const QString& id) const {
    for (QAction* action : m_actions) {
        if (action->objectName() == id) {
            return action;
        }
    }
    return nullptr;
}

// Gives the number of rows when no command has the chord, which commandFor() recognises because
// m_keys has one entry per row. If two rows share a chord, the earlier one wins.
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
    // Qt reports Shift+Tab as a key of its own, Backtab. Turning it back into Tab with Shift lets
    // it match a row that lists Shift+Tab.
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        modifiers |= Qt::ShiftModifier;
    }
    // Shift stays in the modifiers, so an event for '!' with Ctrl and Shift is looked up as
    // Ctrl+Shift+1, which is how the lane rows can be told from plain Ctrl+1.
    if (const auto digit = DigitRowDigit(event, QGuiApplication::platformName())) {
        key = static_cast<Qt::Key>(Qt::Key_0 + *digit);
    }
    std::size_t found = indexOf(QKeyCombination(modifiers, key));
    // Some characters need Shift just to be typed, such as + on many layouts, while the table
    // lists the bare character. The exact chord is tried first, so a row of its own for the
    // shifted key wins. The price is that a shifted key without a row runs the unshifted command.
    if (found == m_table.size() && modifiers.testFlag(Qt::ShiftModifier)) {
        found = indexOf(QKeyCombination(modifiers & ~Qt::ShiftModifier, key));
    }
    return found < m_table.size() ? &m_table[found] : nullptr;
}

// Returns true for a key that belongs to a command even when that command is off at the moment, so
// a disabled command's key still counts as the editor's and is not passed on as something else.
bool EditorCommands::runKey(const QKeyEvent& event) {
    const EditorCommand* command = commandFor(event);
    if (command == nullptr) {
        return false;
    }
    // commandFor() points into m_table, so the distance from its start is the row's index. This is
    // the one place where the repeat flag of a held key enters a command.
    run(static_cast<std::size_t>(command - m_table.data()), CommandCall{event.isAutoRepeat()});
    return true;
}

void EditorCommands::trigger(const QString& id) {
    QAction* found = action(id);
    if (found != nullptr) {
        // Goes the way of a menu click, through the action's slot to run().
        found->trigger();
    }
}

bool EditorCommands::enabled(const EditorCommand& command) const {
    // During a punch-in only the rows that allow it stay on: play and pause, stop, the shortcuts
    // list and the about box. This comes first, so a row's own condition is not even asked then.
    if (!command.duringPunchIn && m_punchingIn()) {
        return false;
    }
    // A row without a condition is on whenever the punch-in rule allows it.
    return !command.enabled || command.enabled();
}

void EditorCommands::run(std::size_t index, const CommandCall& call) {
    // Asked again at the moment of running, because the states shown on the actions are only as
    // fresh as the last refresh(), and keys do not look at the actions.
    if (enabled(m_table[index])) {
        m_table[index].run(call);
    }
}

// Brings the menu's greyed entries and check marks up to date. It needs m_actions to be as long as
// m_table, so the constructor calls it only after its loop.
void EditorCommands::refresh() {
    for (std::size_t i = 0; i < m_table.size(); ++i) {
        m_actions[i]->setEnabled(enabled(m_table[i]));
        // Rows without a state hold an empty function, and calling that would throw. Setting the
        // mark does not emit triggered, so no command runs from here.
        if (m_table[i].checked) {
            m_actions[i]->setChecked(m_table[i].checked());
        }
    }
}

} // namespace zuvalo::gui
