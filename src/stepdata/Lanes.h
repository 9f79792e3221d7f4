#pragma once

#include <array>
#include <string_view>

namespace zuvalo {

// Windows virtual-key codes of the keys the recorder listens to. The windows translate their
// toolkit's key events into these codes before asking the lane table.
namespace vk {
inline constexpr int kEscape = 27;
inline constexpr int kLeft = 37;
inline constexpr int kUp = 38;
inline constexpr int kRight = 39;
inline constexpr int kDown = 40;
inline constexpr int kX = 88;
inline constexpr int kZ = 90;
} // namespace vk

// One of the six buttons of the console: its PC key in the recorder, its step letter, and the
// picture and column that each window uses for its notes.
struct Lane {
    int keyCode;               // virtual-key code, matched alone (modifiers ignored)
    std::string_view keyLabel; // caption under the recorder indicator
    int indicator;             // 1..6: Image1..Image6 / ImageList1..ImageList6
    char letter;               // step letter: A B X Y L R
    std::string_view recorderPicture;
    int recorderX; // pixels from the strip's left edge
    std::string_view previewerPicture;
    int previewerX; // pixels from the previewer surface's left edge
};

// The lanes in on-screen order, left to right (the same in both windows).
inline constexpr std::array<Lane, 6> kLanes{{
    {vk::kZ, "(Z KEY)", 1, 'L', "il", 0, "il", 20},
    {vk::kLeft, "(LEFT) KEY", 2, 'A', "ia", 70, "ia", 90},
    {vk::kDown, "(DOWN) KEY", 3, 'X', "id", 141, "iu", 161},
    {vk::kUp, "(UP) KEY", 4, 'Y', "iu", 212, "id", 232},
    {vk::kRight, "(RIGHT) KEY", 5, 'B', "ir", 288, "ir", 308},
    {vk::kX, "(X) KEY", 6, 'R', "rb", 352, "rb", 382},
}};

// The order in which the previewer makes its receptors, by step letter.
inline constexpr std::array<char, 6> kReceptorOrder{'A', 'B', 'Y', 'X', 'L', 'R'};

// The lane of the previewer's test note (any key-down): the left arrow's, shown at the
// recorder's column of that lane rather than the previewer's.
inline constexpr const Lane& kTestNoteLane = kLanes[1];

// The lane whose key has this virtual-key code, or nullptr.
const Lane* LaneForKey(int keyCode);

// The lane whose step letter is exactly this text (one capital letter), or nullptr.
const Lane* LaneForLetter(std::string_view letterText);

} // namespace zuvalo
