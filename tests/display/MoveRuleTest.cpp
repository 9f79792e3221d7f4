/*
 * Pins down the rule by which TMySprite::MoveStep moves a note. A step rounds the position, adds
 * the speed, and then turns a downward speed upward if the sprite's bottom edge lies past row 121.
 * Notes start lower than that, so they dip once and then rise steadily. The parameterised test
 * follows notes through both windows, while the others set up bare sprites to probe single parts
 * of the rule.
 */
#include "fakes/TestWindows.h"

#include <gtest/gtest.h>

#include <limits>

namespace zuvalo::display {
namespace {

using fakes::TestWindow;

// Milestones of a note's travel, found by moving it: the move after which its top edge is first
// above `enterRow`, and the last move after which any of it is still on the surface.
struct Travel {
    // Top edge before any move, so it has to be read before the loop starts.
    double startY = 0;
    double afterOne = 0;
    // Counts moves from 1; 0 means the row was never passed.
    int firstMoveAbove = 0;
    int lastMoveDrawn = 0;
};

// The first milestone is latched once, while the last is overwritten as long as the bottom edge is
// below row 0. The 400 moves leave ample room, since the latest milestone expected here is move
// 258.
Travel Follow(TMySprite& note, double enterRow) {
    Travel travel{note.Y(), 0, 0, 0};
    for (int k = 1; k <= 400; ++k) {
        note.MoveStep(1);
        if (k == 1) {
            travel.afterOne = note.Y();
        }
        if (travel.firstMoveAbove == 0 && note.Y() < enterRow) {
            travel.firstMoveAbove = k;
        }
        if (note.Y() + note.Height() > 0) {
            travel.lastMoveDrawn = k;
        }
    }
    return travel;
}

// Expected milestones for one picture in one window. The start rows fit two sums: surface height
// minus picture height for RowAtBottom, as in 452 - 56 = 396, and surface height plus picture
// height minus 50 for RowBelowSurface, as in 153 + 55 - 50 = 158.
struct TravelCase {
    const char* name;
    TestWindow::Kind window;
    const char* picture;
    StartRow startRow;
    double enterRow; // the row the top edge must pass: the strip's bottom or the receptor row
    double startY;
    int firstMoveAbove;
    int lastMoveDrawn;
};

class NoteTravel : public ::testing::TestWithParam<TravelCase> {};

TEST_P(NoteTravel, StartsMovesAndLeavesAtTheMilestones) {
    const TravelCase& c = GetParam();
    TestWindow window(c.window);
    TMySprite& note = CreateNoteSprite(window.view(), c.picture, 70, c.startRow);
    EXPECT_EQ(note.SpeedX(), 0);
    EXPECT_EQ(note.SpeedY(), 2);

    const Travel travel = Follow(note, c.enterRow);
    EXPECT_EQ(travel.startY, c.startY);
    EXPECT_EQ(travel.afterOne, c.startY + 2) << "the first move goes down";
    EXPECT_EQ(travel.firstMoveAbove, c.firstMoveAbove);
    EXPECT_EQ(travel.lastMoveDrawn, c.lastMoveDrawn);
    EXPECT_EQ(note.SpeedY(), -2);
    EXPECT_EQ(note.X(), 70);
    // One move down and 399 up: 2 - 798 = -796, which is the same as 4 - 800.
    EXPECT_EQ(note.Y(), c.startY + 4 - 2 * 400) << "rises 2 per move for ever";
}

using enum TestWindow::Kind;
// After k moves a note is at startY + 4 - 2k. For RecorderH55 that is 162 - 2k, which drops below
// 153 first at k = 5 (152). Its bottom edge, 217 - 2k, is last above 0 at k = 108 (1).
INSTANTIATE_TEST_SUITE_P(
    Milestones, NoteTravel,
    ::testing::Values(
        // Recorder strip, 153 high: the top row shows when Y < 153.
        TravelCase{"RecorderH55", Recorder, "il", RowBelowSurface, 153, 158, 5, 108},
        TravelCase{"RecorderH56", Recorder, "ia", RowBelowSurface, 153, 159, 6, 109},
        TravelCase{"RecorderH57", Recorder, "ir", RowBelowSurface, 153, 160, 6, 110},
        // Previewer: the top edge reaches the receptor row when Y <= 0, i.e. Y < 1.
        TravelCase{"PreviewerH55", Previewer, "iu", RowAtBottom, 1, 397, 201, 227},
        TravelCase{"PreviewerH56", Previewer, "ia", RowAtBottom, 1, 396, 200, 227},
        TravelCase{"PreviewerH57", Previewer, "ir", RowAtBottom, 1, 395, 200, 227},
        // The previewer's test note enters the surface at move 6.
        TravelCase{"PreviewerTestNote", Previewer, "ia", RowBelowSurface, 452, 458, 6, 258}),
    [](const auto& param) { return std::string(param.param.name); });

// Whatever count is passed, one call makes one step: 158 goes down to 160 and turns, and the next
// call returns to 158.
TEST(MoveRule, MoveCountIsIgnored) {
    for (int count : {0, 1, 3, -7}) {
        TDXSpriteEngine engine;
        TMySprite& note = engine.Add();
        note.SetY(158);
        note.SetHeight(55);
        note.SetSpeedY(2);
        note.MoveStep(count);
        EXPECT_EQ(note.Y(), 160) << count;
        note.MoveStep(count);
        EXPECT_EQ(note.Y(), 158) << count;
    }
}

TEST(MoveRule, ReceptorNeverMoves) {
    TestWindow window(TestWindow::Kind::Previewer);
    TMySprite& receptor = CreateReceptorSprite(window.view(), "rb", 382);
    for (int k = 0; k < 1000; ++k) {
        receptor.MoveStep(1);
    }
    EXPECT_EQ(receptor.X(), 382);
    EXPECT_EQ(receptor.Y(), 0);
    EXPECT_EQ(receptor.SpeedY(), 0);
}

// The turn compares the new position, and 66 + 55 = 121 does not yet exceed the limit. Once the
// speed is negative, rising back over the line does not turn the sprite again.
TEST(MoveRule, HighSpriteFallsUntilItCrosses121ThenRisesForEver) {
    TDXSpriteEngine engine;
    TMySprite& sprite = engine.Add();
    sprite.SetHeight(55);
    sprite.SetSpeedY(2);
    // new Y + 55 <= 121 up to new Y 66: keeps falling with speed 2.
    for (int k = 1; k <= 33; ++k) {
        sprite.MoveStep(1);
        ASSERT_EQ(sprite.Y(), 2 * k);
        ASSERT_EQ(sprite.SpeedY(), 2);
    }
    sprite.MoveStep(1); // 68 + 55 = 123 > 121: still moves down, then turns
    EXPECT_EQ(sprite.Y(), 68);
    EXPECT_EQ(sprite.SpeedY(), -2);
    for (int k = 1; k <= 100; ++k) {
        sprite.MoveStep(1);
    }
    EXPECT_EQ(sprite.Y(), 68 - 200);
}

// A half goes to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4, so with speed -2 they end at
// 0 and 2. Rounding halves up would put the first at 1.
TEST(MoveRule, RoundsHalvesToEvenBeforeAddingTheSpeed) {
    struct Case {
        double x, y;
        int speedX, speedY;
        double newX, newY;
    };
    const Case cases[] = {
        {0.5, 2.5, 0, -2, 0, 0},  {1.5, 3.5, 0, -2, 2, 2}, {-0.5, -1.5, 1, -2, 1, -4},
        {2.4, 10.6, 3, -2, 5, 9}, {7, 300, -1, 5, 6, 305},
    };
    for (const Case& c : cases) {
        TDXSpriteEngine engine;
        TMySprite& sprite = engine.Add();
        sprite.SetX(c.x);
        sprite.SetY(c.y);
        sprite.SetSpeedX(c.speedX);
        sprite.SetSpeedY(c.speedY);
        sprite.MoveStep(1);
        EXPECT_EQ(sprite.X(), c.newX) << c.x;
        EXPECT_EQ(sprite.Y(), c.newY) << c.y;
    }
}

// Only a positive speed is reversed. At -2, -5 and 0 the sprite is still past the turning line
// after the move, so a plain negation would show. The smallest 32-bit value has no positive
// counterpart.
TEST(MoveRule, TurnKeepsNegativeAndZeroSpeeds) {
    for (int speed : {-2, -5, 0, std::numeric_limits<std::int32_t>::min()}) {
        TDXSpriteEngine engine;
        TMySprite& sprite = engine.Add();
        sprite.SetY(500);
        sprite.SetHeight(55);
        sprite.SetSpeedY(speed);
        sprite.MoveStep(1);
        EXPECT_EQ(sprite.SpeedY(), speed);
        EXPECT_EQ(sprite.Y(), 500.0 + speed);
    }
}

} // namespace
} // namespace zuvalo::display
