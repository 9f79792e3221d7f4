#pragma once

// Charts written as one line of text in the editor's tests: "L 100;A 200".
#include "editor/ChartEditor.h"
#include "stepdata/StepText.h"

#include <cstddef>
#include <set>
#include <sstream>
#include <string>

namespace zuvalo::editor {

// "L 100;A 200" <-> the lines of a chart.
inline StepList Lines(const std::string& text) {
    StepList lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line, ';');) {
        lines.push_back(line);
    }
    return lines;
}

inline std::string Text(const StepList& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += (text.empty() ? "" : ";") + line;
    }
    return text;
}

inline std::string Text(const ChartEditor& editor) {
    return Text(editor.chart().toLines());
}

// An editor on `chart` with the notes at these positions (in time order) selected.
inline ChartEditor Editing(const std::string& chart, const std::set<std::size_t>& selected = {}) {
    ChartEditor editor;
    editor.load(Chart::fromLines(Lines(chart)), "");
    for (const std::size_t i : selected) {
        editor.click(editor.notes().at(i).id, ClickMode::Toggle);
    }
    return editor;
}

} // namespace zuvalo::editor
