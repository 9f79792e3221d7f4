/*
 * Takes a calibration run through its states with a fake player whose position the tests set by
 * hand. Starting opens and plays the track, presses are measured while it plays, and a tick past
 * the last click ends the run with a result. Accepting then passes a trusted offset to the keep
 * callback, which records it in the fixture and answers as the test has chosen. The tests can
 * therefore check the run's state and its effects on player and callback together.
 */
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
    Run() { m_player.lengthMs = kClickTrackMs; }

    // Plays the track with a press at each of the first `count` clicks plus `lateMs` (whole ms
    // positions), then, with `toTheEnd`, moves past the end.
    void pressAlong(int count, std::int32_t lateMs, bool toTheEnd = true) {
        for (int i = 0; i < count; ++i) {
            m_player.positionMs = ClickTimeMs(i) + lateMs;
            // The run learns of the new position only through tick, so it comes before the press
            // at that position.
            m_run.tick();
            m_run.press(m_player.positionMs);
        }
        if (!toTheEnd) {
            return;
        }
        // The position at which the next tick ends the run, whether or not there were any presses.
        m_player.positionMs = ClickTimeMs(kClicks - 1) + CalibrationRun::kEndAfterLastClickMs;
        m_run.tick();
    }

    fakes::ScriptablePlayer m_player;
    // Every offset the callback was given, including those it then reported as not kept.
    std::vector<double> m_kept;
    bool m_keepSucceeds = true;
    // Declared after the player and the callback's data because members are built in order and
    // this one is constructed with them.
    CalibrationRun m_run{m_player, "/tmp/clicks.wav", [this](double ms) {
                             m_kept.push_back(ms);
                             return m_keepSucceeds;
                         }};
};

TEST_F(Run, SpacePlaysTheClickTrackFromItsStart) {
    EXPECT_EQ(m_run.state(), State::Ready);
    // A press outside play returns an empty optional and leaves no trace in presses().
    EXPECT_FALSE(m_run.press(1000)); // nothing counts before the clicks play
    m_run.start();
    EXPECT_EQ(m_player.log, (std::vector<std::string>{"open /tmp/clicks.wav", "play"}));
    EXPECT_EQ(m_run.state(), State::Playing);
    EXPECT_TRUE(m_run.presses().empty());
}

TEST_F(Run, APressIsMeasuredFromTheMiddleOfItsMillisecond) {
    m_run.start();
    const auto press = m_run.press(1023);
    ASSERT_TRUE(press);
    EXPECT_EQ(press->click, 0);
    // A whole position of 1023 stands for 1023 to 1024 ms, so the press is taken at 1023.5, and
    // the click at 1000 gives 23.5.
    EXPECT_DOUBLE_EQ(press->offsetMs, 23.5);
    // Ignored because it is the first press of the run, not because of its offset.
    EXPECT_EQ(press->kind, PressOffset::Kind::Ignored);
}

TEST_F(Run, EndsAfterTheLastClickAndKeepsATrustedResultOnEnter) {
    m_run.start();
    // The last click is left out here so that the state can be checked between reaching it and
    // passing the end.
    pressAlong(kClicks - 1, 22, false);
    m_player.positionMs = ClickTimeMs(kClicks - 1) + 22;
    m_run.tick();
    EXPECT_EQ(m_run.state(), State::Playing); // the last click is not past yet
    m_run.press(m_player.positionMs);
    m_player.positionMs += CalibrationRun::kEndAfterLastClickMs;
    m_run.tick();
    EXPECT_EQ(m_run.state(), State::Done);
    EXPECT_FALSE(m_player.playing());
    ASSERT_TRUE(m_run.result());
    EXPECT_TRUE(m_run.result()->trusted());
    EXPECT_EQ(m_run.statusText(), "You press 23 ms late (spread 0 ms, 36 presses). Enter keeps it, "
                                  "Escape leaves the one you had.");
    EXPECT_FALSE(m_run.press(30000)); // after the end: nothing
    EXPECT_TRUE(m_run.accept());
    // The kept value is the unrounded median, 22 + 0.5, while the status text shows it as 23.
    EXPECT_EQ(m_kept, std::vector<double>{22.5});
}

TEST_F(Run, ARefusedResultIsNeverKept) {
    m_run.start();
    // 12 presses less the first four leave 8 counted, under the 16 needed.
    pressAlong(12, 5);
    ASSERT_EQ(m_run.state(), State::Done);
    EXPECT_FALSE(m_run.result()->trusted());
    EXPECT_FALSE(m_run.accept());
    EXPECT_TRUE(m_kept.empty());
    EXPECT_NE(m_run.statusText().find("Space starts again"), std::string::npos);
}

TEST_F(Run, EnterBeforeTheEndKeepsNothing) {
    m_run.start();
    // No presses at all, only the move past the end, so there is a finished run with nothing to
    // keep.
    pressAlong(0, 0);
    EXPECT_FALSE(m_run.accept());
    m_run.start();
    EXPECT_FALSE(m_run.accept());
    EXPECT_TRUE(m_kept.empty());
}

TEST_F(Run, AnOffsetThatCannotBeKeptSaysSoAndStaysOpen) {
    m_keepSucceeds = false;
    m_run.start();
    pressAlong(30, -8);
    EXPECT_FALSE(m_run.accept());
    // The callback was called with -8 + 0.5 and answered false, which accept passes on.
    EXPECT_EQ(m_kept, std::vector<double>{-7.5});
    EXPECT_NE(m_run.statusText().find("could not be kept"), std::string::npos);
}

TEST_F(Run, SpaceAfterTheEndStartsAfresh) {
    m_run.start();
    pressAlong(30, 40);
    m_run.start();
    EXPECT_EQ(m_run.state(), State::Playing);
    EXPECT_TRUE(m_run.presses().empty());
    EXPECT_FALSE(m_run.result());
    // The second start opens the track again instead of resuming the finished one.
    EXPECT_EQ(m_player.calls().open, 2);
}

TEST_F(Run, EscapeStopsTheClicksAndKeepsNothing) {
    m_run.start();
    m_run.press(1000);
    m_run.cancel();
    EXPECT_FALSE(m_player.playing());
    EXPECT_TRUE(m_kept.empty());
}

TEST_F(Run, ATrackThatCannotBePlayedIsAnError) {
    m_player.openError = "no sound output";
    EXPECT_THROW(m_run.start(), Error);
    // A failed open must leave the state as it was, so that the run does not appear to be playing.
    EXPECT_EQ(m_run.state(), State::Ready);
}

} // namespace
} // namespace zuvalo::calibration
