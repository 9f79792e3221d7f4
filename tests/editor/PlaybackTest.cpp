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
        player.inner.lengthMs = 10'000;
        playback.onNotesChanged = [this] {
            ++notesChanged;
        };
    }
    void openMusic() {
        playback.open("song.ogg");
        player.inner.lengthMs = 10'000;
    }
    // One frame with the player at `positionMs`.
    void frameAt(std::int32_t positionMs) {
        player.inner.positionMs = positionMs;
        timer.tick();
    }

    fakes::TickingPlayer player;
    ChartEditor editor = Editing("L 1000;A 2000;X 3000");
    Timeline timeline;
    CursorLog view;
    MessageTimer timer{1};
    Playback playback{player, editor, timeline, view, timer};
    int notesChanged = 0;
};

TEST_F(PlaybackTest, PlaysFromTheCursorAndTheCursorFollowsThePlayerEachFrame) {
    EXPECT_EQ(timer.Interval(), Playback::kFrameMs);
    openMusic();
    playback.moveCursor(1500);
    playback.togglePlay();
    EXPECT_TRUE(playback.playing());
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(player.seeks.back(), 1500);
    EXPECT_TRUE(player.inner.playing());

    frameAt(1516);
    EXPECT_EQ(playback.cursorMs(), 1516);
    EXPECT_EQ(view.shown.back(), 1516);

    playback.togglePlay(); // Space again stops, the cursor where the music stopped
    EXPECT_FALSE(playback.playing());
    EXPECT_FALSE(timer.Enabled());
    EXPECT_FALSE(player.inner.playing());
}

TEST_F(PlaybackTest, StopsAtTheEndOfTheMusic) {
    openMusic();
    playback.togglePlay();
    frameAt(9'990);
    EXPECT_TRUE(playback.playing());
    frameAt(10'000);
    EXPECT_FALSE(playback.playing());
    EXPECT_FALSE(timer.Enabled());
    EXPECT_EQ(playback.cursorMs(), 10'000);
}

TEST_F(PlaybackTest, SaysWhyThereIsNothingToPlay) {
    EXPECT_THROW(
        {
            try {
                playback.togglePlay();
            } catch (const Error& error) {
                EXPECT_STREQ(error.what(), "No music file is open: Ctrl+M opens one");
                throw;
            }
        },
        Error);
    player.inner.openError = "No sound output";
    EXPECT_THROW(playback.open("song.ogg"), Error);
    try {
        playback.togglePlay();
        FAIL() << "played without music";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "The music cannot be played. No sound output");
    }
    EXPECT_FALSE(timer.Enabled());
}

TEST_F(PlaybackTest, APunchInReplacesItsRangeOncePlayedThrough) {
    openMusic();
    playback.moveCursor(1500);
    playback.setPunchPoint(true);
    playback.moveCursor(2500);
    playback.setPunchPoint(false);
    playback.startPunchIn();
    EXPECT_EQ(player.seeks.back(), 0); // the pre-roll, held at the song's start
    EXPECT_TRUE(playback.punch().active());

    frameAt(1800);
    playback.punch().laneKeyDown(kLanes[5].keyCode, 1800);
    frameAt(2499);
    EXPECT_EQ(notesChanged, 0);
    frameAt(2500);
    EXPECT_FALSE(playback.playing());
    EXPECT_EQ(notesChanged, 1);
    EXPECT_EQ(Text(editor), "L 1000;R 1800;X 3000");
}

TEST_F(PlaybackTest, APunchInStoppedBeforeItsOutPointChangesNothing) {
    openMusic();
    playback.punch().setIn(1500);
    playback.punch().setOut(2500);
    playback.startPunchIn();
    frameAt(1800);
    playback.punch().laneKeyDown(kLanes[5].keyCode, 1800);
    playback.stop();
    frameAt(3000); // a late tick after the stop does nothing
    EXPECT_EQ(notesChanged, 0);
    EXPECT_EQ(Text(editor), "L 1000;A 2000;X 3000");
}

TEST_F(PlaybackTest, ARateChangeWhilePlayingGoesOnFromWhereTheMusicIs) {
    openMusic();
    playback.togglePlay();
    frameAt(4000);
    playback.changeRate([](PlaybackRate& rate) { return rate.slower(); });
    ASSERT_FALSE(player.speeds.empty());
    EXPECT_EQ(player.speeds.back().num * 4, player.speeds.back().den * 3);
    EXPECT_EQ(player.seeks.back(), 4000);
}

TEST_F(PlaybackTest, TheTicksFollowTheNotesOnlyWhenTheyChanged) {
    openMusic();
    EXPECT_EQ(player.ticks, (std::vector<std::int32_t>{1000, 2000, 3000}));
    player.ticks.clear();
    playback.followNotes();
    EXPECT_TRUE(player.ticks.empty());
    editor.addNote(0, 500);
    playback.followNotes();
    EXPECT_EQ(player.ticks, (std::vector<std::int32_t>{500, 1000, 2000, 3000}));
    playback.toggleTicks();
    EXPECT_FALSE(player.ticking);
}

} // namespace
} // namespace zuvalo::editor
