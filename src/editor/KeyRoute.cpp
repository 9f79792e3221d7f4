/*
 * Sorts a key press by plain tests in a fixed order, so a punch-in decides first and a repeated
 * lane key while playing falls through to Command.
 */
#include "editor/KeyRoute.h"

namespace zuvalo::editor {

KeyRoute RouteKey(const KeyPress& key, bool punchingIn, bool playing) {
    if (punchingIn) {
        if (key.autoRepeat) {
            return KeyRoute::Ignore;
        }
        if (key.stopKey) {
            return KeyRoute::StopPunch;
        }
        return key.laneKey ? KeyRoute::PunchPress : KeyRoute::Ignore;
    }
    if (playing && key.laneKey && !key.autoRepeat) {
        return KeyRoute::AddNote;
    }
    return KeyRoute::Command;
}

} // namespace zuvalo::editor
