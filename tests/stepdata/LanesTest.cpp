/*
 * Checks that looking a lane up by key code and by letter leads to the same entry, and that the
 * entry holds the expected pictures and columns. Unknown keys and letters must give a null
 * pointer, and kLanes itself must be ordered by column.
 */
#include "stepdata/Lanes.h"

#include <gtest/gtest.h>

namespace zuvalo {
namespace {

struct LaneCase {
    int key;
    char letter;
    const char* recorderPicture;
    int recorderX;
    const char* previewerPicture;
    int previewerX;
};

TEST(Lanes, KeysMapToLettersPicturesAndColumns) {
    // The X and Y rows swap their pictures between recorder and previewer: X has id then iu, Y has
    // iu then id.
    const LaneCase cases[] = {
        {vk::kZ, 'L', "il", 0, "il", 20},        {vk::kLeft, 'A', "ia", 70, "ia", 90},
        {vk::kDown, 'X', "id", 141, "iu", 161},  {vk::kUp, 'Y', "iu", 212, "id", 232},
        {vk::kRight, 'B', "ir", 288, "ir", 308}, {vk::kX, 'R', "rb", 352, "rb", 382},
    };
    for (const LaneCase& c : cases) {
        SCOPED_TRACE(c.letter);
        const Lane* lane = LaneForKey(c.key);
        ASSERT_NE(lane, nullptr);
        EXPECT_EQ(lane->letter, c.letter);
        EXPECT_EQ(lane->recorderPicture, c.recorderPicture);
        EXPECT_EQ(lane->recorderX, c.recorderX);
        EXPECT_EQ(lane->previewerPicture, c.previewerPicture);
        EXPECT_EQ(lane->previewerX, c.previewerX);
        // This compares addresses, so an equal copy of the lane would fail.
        EXPECT_EQ(LaneForLetter(std::string(1, c.letter)), lane);
    }
}

TEST(Lanes, OtherKeysAndEscapeAreNoLane) {
    for (int key : {vk::kEscape, 0, 65, 89, 91, 36, 41, 122, 120}) {
        EXPECT_EQ(LaneForKey(key), nullptr) << key;
    }
}

TEST(Lanes, LettersMatchExactlyAndOnlyInCapitals) {
    for (const char* text : {"", "a", "l", "x", "AB", "A ", " A", "C", "Z"}) {
        EXPECT_EQ(LaneForLetter(text), nullptr) << '"' << text << '"';
    }
}

TEST(Lanes, OnScreenOrderIsLeftToRight) {
    // Starting at -1 lets a first column of 0 pass the strict comparison.
    int previousRecorder = -1;
    int previousPreviewer = -1;
    for (const Lane& lane : kLanes) {
        EXPECT_GT(lane.recorderX, previousRecorder);
        EXPECT_GT(lane.previewerX, previousPreviewer);
        previousRecorder = lane.recorderX;
        previousPreviewer = lane.previewerX;
    }
}

} // namespace
} // namespace zuvalo
