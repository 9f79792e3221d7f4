#pragma once

#include <array>
#include <string_view>

namespace zuvalo::editor {

// The chart editor's keys, the one place they are written: each command of the editor's command
// table (by its id) with its keys in the toolkit's portable text, "; " between keys, the first
// the one menus and texts name (empty: none). Texts that tell the author a key take it from here
// (KeyOf), so a key changed here changes everywhere. No Qt.
struct CommandKeys {
    std::string_view id;
    std::string_view keys;
};

inline constexpr std::array kCommandKeys{
    CommandKeys{"file.openChart", "Ctrl+O"},
    CommandKeys{"file.openMusic", "Ctrl+M"},
    CommandKeys{"file.openTake", "Ctrl+Shift+O"},
    CommandKeys{"file.save", "Ctrl+S"},
    CommandKeys{"file.saveAs", "Ctrl+Shift+S"},
    CommandKeys{"file.export", "Ctrl+E"},
    CommandKeys{"file.close", "Ctrl+W"},
    CommandKeys{"edit.undo", "Ctrl+Z"},
    CommandKeys{"edit.redo", "Ctrl+Shift+Z; Ctrl+Y"},
    CommandKeys{"edit.selectAll", "Ctrl+A"},
    CommandKeys{"edit.selectNext", "Tab"},
    CommandKeys{"edit.selectPrevious", "Shift+Tab"},
    CommandKeys{"edit.selectLane1", "Ctrl+1"},
    CommandKeys{"edit.selectLane2", "Ctrl+2"},
    CommandKeys{"edit.selectLane3", "Ctrl+3"},
    CommandKeys{"edit.selectLane4", "Ctrl+4"},
    CommandKeys{"edit.selectLane5", "Ctrl+5"},
    CommandKeys{"edit.selectLane6", "Ctrl+6"},
    CommandKeys{"edit.addLane1", "Ctrl+Shift+1"},
    CommandKeys{"edit.addLane2", "Ctrl+Shift+2"},
    CommandKeys{"edit.addLane3", "Ctrl+Shift+3"},
    CommandKeys{"edit.addLane4", "Ctrl+Shift+4"},
    CommandKeys{"edit.addLane5", "Ctrl+Shift+5"},
    CommandKeys{"edit.addLane6", "Ctrl+Shift+6"},
    CommandKeys{"edit.selectToStart", "Shift+Home"},
    CommandKeys{"edit.selectToEnd", "Shift+End"},
    CommandKeys{"edit.cut", "Ctrl+X"},
    CommandKeys{"edit.copy", "Ctrl+C"},
    CommandKeys{"edit.paste", "Ctrl+V"},
    CommandKeys{"edit.duplicate", "Ctrl+D"},
    CommandKeys{"edit.delete", "Del"},
    CommandKeys{"edit.mirror", "Ctrl+H"},
    CommandKeys{"edit.reverse", "Ctrl+J"},
    CommandKeys{"edit.rotateLeft", ""},
    CommandKeys{"edit.rotateRight", ""},
    CommandKeys{"edit.shuffle", ""},
    CommandKeys{"edit.expand", ""},
    CommandKeys{"edit.compress", ""},
    CommandKeys{"edit.insertTime", "Ctrl+I"},
    CommandKeys{"edit.removeTime", "Ctrl+Shift+I"},
    CommandKeys{"edit.snapOnsets", "Shift+Q"},
    CommandKeys{"edit.nudgeEarlier", "Alt+Up"},
    CommandKeys{"edit.nudgeLater", "Alt+Down"},
    CommandKeys{"edit.nudgeEarlier10", "Alt+Shift+Up"},
    CommandKeys{"edit.nudgeLater10", "Alt+Shift+Down"},
    CommandKeys{"edit.laneLeft", "Alt+Left"},
    CommandKeys{"edit.laneRight", "Alt+Right"},
    CommandKeys{"edit.applyOffset", "Ctrl+L"},
    CommandKeys{"edit.findTempo", "Ctrl+B"},
    CommandKeys{"edit.tempo", "Ctrl+T"},
    CommandKeys{"edit.quantize", "Q"},
    CommandKeys{"edit.snap", "S"},
    CommandKeys{"view.chartCheck", "F7"},
    CommandKeys{"view.zoomIn", "+; =; Ctrl++; Ctrl+="},
    CommandKeys{"view.zoomOut", "-; Ctrl+-"},
    CommandKeys{"view.ticks", "T"},
    CommandKeys{"view.grid", "G"},
    CommandKeys{"view.judgements", "J"},
    CommandKeys{"view.coarserGrid", ","},
    CommandKeys{"view.finerGrid", "."},
    CommandKeys{"play.playPause", "Space"},
    CommandKeys{"play.stop", "Esc"},
    CommandKeys{"play.start", "Home"},
    CommandKeys{"play.end", "End"},
    CommandKeys{"play.slower", "["},
    CommandKeys{"play.faster", "]"},
    CommandKeys{"play.keepPitch", "P"},
    CommandKeys{"play.punchInPoint", "I"},
    CommandKeys{"play.punchOutPoint", "O"},
    CommandKeys{"play.punchIn", "R"},
    CommandKeys{"play.calibrate", "Ctrl+K"},
    CommandKeys{"play.testPlay", "F5"},
    CommandKeys{"play.autoplay", "Shift+F5"},
    CommandKeys{"help.shortcuts", "F1"},
    CommandKeys{"help.about", ""},
};

// All the keys of the command `id`; empty for an id not in the table.
constexpr std::string_view KeysOf(std::string_view id) {
    for (const CommandKeys& command : kCommandKeys) {
        if (command.id == id) {
            return command.keys;
        }
    }
    return {};
}

// The first key of the command `id`, as texts name it ("Ctrl+M", "Escape"). An id not in the
// table, or one without keys, does not compile.
consteval std::string_view KeyOf(std::string_view id) {
    const std::string_view keys = KeysOf(id);
    if (keys.empty()) {
        throw "no such command, or one without keys";
    }
    const std::string_view first = keys.substr(0, keys.find("; "));
    // Named in full in a sentence, as the menus show them.
    if (first == "Esc") {
        return "Escape";
    }
    if (first == "Del") {
        return "Delete";
    }
    return first;
}

} // namespace zuvalo::editor
