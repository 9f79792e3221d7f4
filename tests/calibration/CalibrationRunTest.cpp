#include "calibration/CalibrationRun.h"
#include "calibration/ClickTrack.h"

#include "base/Error.h"
#include "fakes/ScriptablePlayer.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace zuvalo::calibration {
namespace {

using State = CalibrationRun::State;

// A run on a player the test moves by hand, and what it kept.
class Run : public ::testing::Test {
protected:
    Run() { player.lengthMs = kClickTrackMs; }

    // Plays the track with a press at each of the first `count` clicks plus `lateMs` (whole ms
    // positions), then, with `toTheEnd`, moves past the end.
    void pressAlong(int count, std::int32_t lateMs, bool toTheEnd = true) {
        for (int i = 0; i < count; ++i) {
            player.positionMs = ClickTimeMs(i) + lateMs;
            run.tick();
            run.press(player.positionMs);
        }
        if (!toTheEnd) {
            return;
        }
        player.positionMs = ClickTimeMs(kClicks - 1) + CalibrationRun::kEndAfterLastClickMs;
        run.tick();
    }

    fakes::ScriptablePlayer player;
    std::vector<double> kept;
    bool keepSucceeds = true;
    CalibrationRun run{player, "/tmp/clicks.wav", [this](double ms) {
                           kept.push_back(ms);
                           return keepSucceeds;
                       }};
};

TEST_F(Run, SpacePlaysTheClickTrackFromItsStart) {
    EXPECT_EQ(run.state(), State::Ready);
    EXPECT_FALSE(run.press(1000)); // nothing counts before the clicks play
    run.start();
    EXPECT_EQ(player.log, (std::vector<std::string>{"open /tmp/clicks.wav", "play"}));
    EXPECT_EQ(run.state(), State::Playing);
    EXPECT_TRUE(run.presses().empty());
}

TEST_F(Run, APressIsMeasuredFromTheMiddleOfItsMillisecond) {
    run.start();
    const auto press = run.press(1023);
    ASSERT_TRUE(press);
    EXPECT_EQ(press->click, 0);
    EXPECT_DOUBLE_EQ(press->offsetMs, 23.5);
    EXPECT_EQ(press->kind, PressOffset::Kind::Ignored);
}

TEST_F(Run, EndsAfterTheLastClickAndKeepsATrustedResultOnEnter) {
    run.start();
    pressAlong(kClicks - 1, 22, false);
    player.positionMs = ClickTimeMs(kClicks - 1) + 22;
    run.tick();
    EXPECT_EQ(run.state(), State::Playing); // the last click is not past yet
    run.press(player.positionMs);
    player.positionMs += CalibrationRun::kEndAfterLastClickMs;
    run.tick();
    EXPECT_EQ(run.state(), State::Done);
    EXPECT_FALSE(player.playing());
    ASSERT_TRUE(run.result());
    EXPECT_TRUE(run.result()->trusted());
    EXPECT_EQ(run.statusText(), "You press 23 ms late (spread 0 ms, 36 presses). Enter keeps it, "
                                "Escape leaves the one you had.");
    EXPECT_FALSE(run.press(30000)); // after the end: nothing
    EXPECT_TRUE(run.accept());
    EXPECT_EQ(kept, std::vector<double>{22.5});
}

TEST_F(Run, ARefusedResultIsNeverKept) {
    run.start();
    pressAlong(12, 5);
    ASSERT_EQ(run.state(), State::Done);
    EXPECT_FALSE(run.result()->trusted());
    EXPECT_FALSE(run.accept());
    EXPECT_TRUE(kept.empty());
    EXPECT_NE(run.statusText().find("Space starts again"), std::string::npos);
}

TEST_F(Run, EnterBeforeTheEndKeepsNothing) {
    run.start();
    pressAlong(0, 0);
    EXPECT_FALSE(run.accept());
    run.start();
    EXPECT_FALSE(run.accept());
    EXPECT_TRUE(kept.empty());
}

TEST_F(Run, AnOffsetThatCannotBeKeptSaysSoAndStaysOpen) {
    keepSucceeds = false;
    run.start();
    pressAlong(30, -8);
    EXPECT_FALSE(run.accept());
    EXPECT_EQ(kept, std::vector<double>{-7.5});
    EXPECT_NE(run.statusText().find("could not be kept"), std::string::npos);
}

TEST_F(Run, SpaceAfterTheEndStartsAfresh) {
    run.start();
    pressAlong(30, 40);
    run.start();
    EXPECT_EQ(run.state(), State::Playing);
    EXPECT_TRUE(run.presses().empty());
    EXPECT_FALSE(run.result());
    EXPECT_EQ(player.calls().open, 2);
}

TEST_F(Run, EscapeStopsTheClicksAndKeepsNothing) {
    run.start();
    run.press(1000);
    run.cancel();
    EXPECT_FALSE(player.playing());
    EXPECT_TRUE(kept.empty());
}

TEST_F(Run, ATrackThatCannotBePlayedIsAnError) {
    player.openError = "no sound output";
    EXPECT_THROW(run.start(), Error);
    EXPECT_EQ(run.state(), State::Ready);
}

} // namespace
} // namespace zuvalo::calibration
