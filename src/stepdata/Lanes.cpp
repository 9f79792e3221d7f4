/*
 * Linear searches of kLanes by key code or step letter; a match is returned as a pointer into that
 * constant table, so callers have nothing to free.
 */
#include "stepdata/Lanes.h"

namespace zuvalo {

const Lane* LaneForKey(int keyCode) {
    for (const Lane& lane : kLanes) {
        if (lane.keyCode == keyCode) {
            return &lane;
        }
    }
    return nullptr;
}

const Lane* LaneForLetter(std::string_view letterText) {
    if (letterText.size() != 1) {
        return nullptr;
    }
    for (const Lane& lane : kLanes) {
        if (lane.letter == letterText.front()) {
            return &lane;
        }
    }
    return nullptr;
}

} // namespace zuvalo
