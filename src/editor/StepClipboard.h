#pragma once

#include "editor/Chart.h"

#include <string>
#include <string_view>
#include <vector>

namespace zuvalo::editor {

// What a paste of text without a single step line says.
inline constexpr char kNothingToPaste[] = "Nothing to paste";

// Notes as the system clipboard carries them: the step file's own lines ("L 1520", CR LF after
// each), in the order given, so a fragment pastes into a text editor as a step file would. Any
// thread.
std::string ClipboardText(const std::vector<Note>& notes);

// The notes of clipboard text, in time order (notes at one time in the order of their lines),
// with ids 0 and not selected. Lines end with CR LF, LF or CR; each line that reads as a step
// line once spaces and tabs around it are taken off is a note, and every other line is passed
// over (a text editor adds blank lines and headings). Throws Error(kNothingToPaste) when no line
// is a note. Any thread.
std::vector<Note> NotesFromClipboardText(std::string_view text);

} // namespace zuvalo::editor
