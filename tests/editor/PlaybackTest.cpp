/*
 * Runs playback without sound or a real clock: a fake player supplies the position, and the tests
 * tick the frame timer by hand. A frame reads the player's position, moves the cursor and the view
 * to it, and ends the run at the music's end or at a punch-in's out point. The player, editor and
 * timer are shared between the fixture and the playback, so a test sets up one side and reads the
 * result on the other.
 */
#include "editor/Playback.h"

#include "ChartText.h"
#include "base/Error.h"
#include "fakes/TickingPlayer.h"
#include "stepdata/Lanes.h"

#include <gtest/gtest.h>

#include <vector>

namespace zuvalo::editor {
namespace {

// The cursor positions the view was asked to show.
class CursorLog final : public CursorView {
public:
    void showCursor(std::int32_t ms) override { shown.push_back(ms); }
    std::vector<std::int32_t> shown;
};

// A playback over a ticking player, its frame timer ticked by hand.
class PlaybackTest : public ::testing::Test {
protected:
    PlaybackTest() {
        m_player.inner.lengthMs = 10'000;
        m_playback.onNotesChanged = [this] {
            ++m_notesChanged;
        };
    }
    // The length is set again after open(), so the tests' 10 seconds hold whatever opening leaves
    // in the fake.
    void openMusic() {
        m_playback.open("song.ogg");
        m_player.inner.lengthMs = 10'000;
    }
    // One frame with the player at `positionMs`.
    void frameAt(std::int32_t positionMs) {
        m_player.inner.positionMs = positionMs;
        m_timer.tick();
    }

    // The playback is built from the five members declared before it, so it must stay after them:
    // members are constructed in this order and destroyed in reverse.
    fakes::TickingPlayer m_player;
    ChartEditor m_editor = Editing("L 1000;A 2000;X 3000");
    Timeline m_timeline;
    CursorLog m_view;
    MessageTimer m_timer{1};
    Playback m_playback{m_player, m_editor, m_timeline, m_view, m_timer};
    int m_notesChanged = 0;
};

TEST_F(PlaybackTest, PlaysFromTheCursorAndTheCursorFollowsThePlayerEachFrame) {
    EXPECT_EQ(m_timer.Interval(), Playback::kFrameMs);
    openMusic();
    m_playback.moveCursor(1500);
    m_playback.togglePlay();
    EXPECT_TRUE(m_playback.playing());
    EXPECT_TRUE(m_timer.Enabled());
    EXPECT_EQ(m_player.seeks.back(), 1500);
    EXPECT_TRUE(m_player.inner.playing());

    frameAt(1516);
    EXPECT_EQ(m_playback.cursorMs(), 1516);
    EXPECT_EQ(m_view.shown.back(), 1516);

    m_playback.togglePlay(); // Space again stops, the cursor where the music stopped
    EXPECT_FALSE(m_playback.playing());
    EXPECT_FALSE(m_timer.Enabled());
    EXPECT_FALSE(m_player.inner.playing());
}

TEST_F(PlaybackTest, StopsAtTheEndOfTheMusic) {
    openMusic();
    m_playback.togglePlay();
    frameAt(9'990);
    EXPECT_TRUE(m_playback.playing());
    // The frame that reaches the length itself, 10'000 of 10'000, ends the run; 9'990 did not.
    frameAt(10'000);
    EXPECT_FALSE(m_playback.playing());
    EXPECT_FALSE(m_timer.Enabled());
    EXPECT_EQ(m_playback.cursorMs(), 10'000);
}

TEST_F(PlaybackTest, SaysWhyThereIsNothingToPlay) {
    EXPECT_THROW(
        {
            try {
                m_playback.togglePlay();
            } catch (const Error& error) {
                EXPECT_STREQ(error.what(), "No music file is open: Ctrl+M opens one");
                // Thrown on after its text is compared, so that EXPECT_THROW can check the type as
                // well.
                throw;
            }
        },
        Error);
    // The failed open() leaves its reason behind, and the later togglePlay() repeats it in its own
    // message.
    m_player.inner.openError = "No sound output";
    EXPECT_THROW(m_playback.open("song.ogg"), Error);
    try {
        m_playback.togglePlay();
        FAIL() << "played without music";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "The music cannot be played. No sound output");
    }
    EXPECT_FALSE(m_timer.Enabled());
}

TEST_F(PlaybackTest, APunchInReplacesItsRangeOncePlayedThrough) {
    openMusic();
    m_playback.moveCursor(1500);
    m_playback.setPunchPoint(true);
    m_playback.moveCursor(2500);
    m_playback.setPunchPoint(false);
    m_playback.startPunchIn();
    EXPECT_EQ(m_player.seeks.back(), 0); // the pre-roll, held at the song's start
    EXPECT_TRUE(m_playback.punch().active());

    frameAt(1800);
    m_playback.punch().laneKeyDown(kLanes[5].keyCode, 1800);
    // One millisecond before the out point the chart is still untouched. The frame at 2500
    // replaces the range from 1500 up to 2500: A 2000 gives way to the press at 1800 in lane 5,
    // which is R, while L 1000 and X 3000 lie outside.
    frameAt(2499);
    EXPECT_EQ(m_notesChanged, 0);
    frameAt(2500);
    EXPECT_FALSE(m_playback.playing());
    EXPECT_EQ(m_notesChanged, 1);
    EXPECT_EQ(Text(m_editor), "L 1000;R 1800;X 3000");
}

TEST_F(PlaybackTest, APunchInStoppedBeforeItsOutPointChangesNothing) {
    openMusic();
    m_playback.punch().setIn(1500);
    m_playback.punch().setOut(2500);
    m_playback.startPunchIn();
    frameAt(1800);
    m_playback.punch().laneKeyDown(kLanes[5].keyCode, 1800);
    // The press at 1800 is already collected here, so stopping has to drop it and not write it
    // into the chart.
    m_playback.stop();
    frameAt(3000); // a late tick after the stop does nothing
    EXPECT_EQ(m_notesChanged, 0);
    EXPECT_EQ(Text(m_editor), "L 1000;A 2000;X 3000");
}

TEST_F(PlaybackTest, ARateChangeWhilePlayingGoesOnFromWhereTheMusicIs) {
    openMusic();
    m_playback.togglePlay();
    frameAt(4000);
    m_playback.changeRate([](PlaybackRate& rate) { return rate.slower(); });
    ASSERT_FALSE(m_player.speeds.empty());
    // Cross-multiplied, so any fraction equal to 3/4 passes.
    EXPECT_EQ(m_player.speeds.back().num * 4, m_player.speeds.back().den * 3);
    EXPECT_EQ(m_player.seeks.back(), 4000);
}

TEST_F(PlaybackTest, TheTicksFollowTheNotesOnlyWhenTheyChanged) {
    openMusic();
    EXPECT_EQ(m_player.ticks, (std::vector<std::int32_t>{1000, 2000, 3000}));
    // With the log emptied, any entry after followNotes() means the ticks were sent again.
    m_player.ticks.clear();
    m_playback.followNotes();
    EXPECT_TRUE(m_player.ticks.empty());
    m_editor.addNote(0, 500);
    m_playback.followNotes();
    EXPECT_EQ(m_player.ticks, (std::vector<std::int32_t>{500, 1000, 2000, 3000}));
    m_playback.toggleTicks();
    EXPECT_FALSE(m_player.ticking);
}

} // namespace
} // namespace zuvalo::editor
