#pragma once

namespace zuvalo::editor {

// A key press in the chart editor as the routing sees it.
struct KeyPress {
    bool laneKey = false;    // one of the six lane keys, with no modifier
    bool stopKey = false;    // Escape or Space, with any modifier
    bool autoRepeat = false; // a repeat of a key held down
};

// Where a key press goes before the editor's commands see it. During a punch-in the lane keys
// are its presses, Escape and Space stop it, and every other key (and every repeat) waits
// until it has ended; while playing, a lane key adds a note at the key's own instant (a held
// one adds only its first). Anything else is the command table's.
enum class KeyRoute {
    PunchPress, // a press of the punch-in
    StopPunch,  // the punch-in stops, changing nothing
    Ignore,     // taken, nothing done
    AddNote,    // a note at the key's instant
    Command,    // the command whose key it is, if any
};

// No Qt; UI thread.
KeyRoute RouteKey(const KeyPress& key, bool punchingIn, bool playing);

} // namespace zuvalo::editor
