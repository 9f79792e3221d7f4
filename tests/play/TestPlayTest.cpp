#include "play/TestPlay.h"

#include "fakes/TakeFolderFixture.h"
#include "fakes/TickingPlayer.h"
#include "play/Schedule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace zuvalo::play {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

struct LeadInCase {
    const char* name;
    std::int32_t cursorMs;
    double rate;
    LeadIn expected;
};

class LeadInTest : public ::testing::TestWithParam<LeadInCase> {};

TEST_P(LeadInTest, BeginsARiseBeforeTheCursorWithSilenceBeforeTheMusic) {
    const LeadInCase& c = GetParam();
    const LeadIn lead = LeadInFor(c.cursorMs, c.rate);
    EXPECT_EQ(lead.startMs, c.expected.startMs);
    EXPECT_EQ(lead.musicFromMs, c.expected.musicFromMs);
    EXPECT_DOUBLE_EQ(lead.silenceMs, c.expected.silenceMs);
}

INSTANTIATE_TEST_SUITE_P(
    Cursors, LeadInTest,
    ::testing::Values(LeadInCase{"AtTheStart", 0, 1.0, {-3050, 0, 3050}},
                      LeadInCase{"AtTheStartHalfSpeed", 0, 0.5, {-3050, 0, 6100}},
                      LeadInCase{"OneSecondIn", 1000, 1.0, {-2050, 0, 2050}},
                      LeadInCase{"OneSecondInThreeQuarters", 1000, 0.75, {-2050, 0, 2050 / 0.75}},
                      LeadInCase{"JustARiseIn", 3050, 1.0, {0, 0, 0}},
                      LeadInCase{"AMinuteIn", 60'000, 1.0, {56'950, 56'950, 0}},
                      LeadInCase{"AMinuteInHalfSpeed", 60'000, 0.5, {56'950, 56'950, 0}}),
    [](const ::testing::TestParamInfo<LeadInCase>& row) { return std::string(row.param.name); });

TEST(NoteSchedule, PlaysTheCursorsOwnMillisecondAndNothingBefore) {
    const std::vector<PlayNote> chart{{3000, 2}, {999, 0}, {1000, 1}, {1000, 4}, {1001, 5}};
    const std::vector<PlayNote> played = NotesFrom(chart, 1000);
    ASSERT_EQ(played.size(), 4U);
    EXPECT_EQ(played[0].timeMs, 1000);
    EXPECT_EQ(played[0].lane, 1);
    EXPECT_EQ(played[1].lane, 4); // a chord keeps its order
    EXPECT_EQ(played[2].timeMs, 1001);
    EXPECT_EQ(played[3].timeMs, 3000);

    EXPECT_EQ(PlayEndMs(played, 1000, -1), 5000);     // no music: 2 s after the last note
    EXPECT_EQ(PlayEndMs(played, 1000, 4000), 4000);   // the music ends first
    EXPECT_EQ(PlayEndMs({}, 1000, 90'000), 3000);     // no notes: 2 s after the cursor
    EXPECT_EQ(PlayEndMs(played, 1000, 10'000), 5000); // the tail ends first
}

TEST(NoteSchedule, ANoteRisesInProportionToSongTime) {
    EXPECT_DOUBLE_EQ(NoteRow(5000, 5000 - kRiseMs, 452), 452); // released at the bottom
    EXPECT_DOUBLE_EQ(NoteRow(5000, 5000 - kRiseMs / 2.0, 452), 226);
    EXPECT_DOUBLE_EQ(NoteRow(5000, 5000, 452), 0); // on its receptor at its time
    EXPECT_LT(NoteRow(5000, 5100, 452), 0);        // and on up past it
}

class ManualClock final : public MonotonicClock {
public:
    nanoseconds now() const noexcept override { return at; }
    nanoseconds at{milliseconds(1'000'000)};
};

// What the play asked of its view.
class ViewLog final : public TestPlayView {
public:
    void releaseNote(std::size_t index) override { released.push_back(index); }
    void lightLane(int lane) override { lit.push_back(lane); }
    void showJudgement(const Outcome& outcome) override { shown.push_back(outcome); }
    void notice(const std::string& text) override { notices.push_back(text); }
    void ended() override { ++endings; }

    std::vector<std::size_t> released;
    std::vector<int> lit;
    std::vector<Outcome> shown;
    std::vector<std::string> notices;
    int endings = 0;
};

// A test play over a ticking player with 10 s of music, the clock and the timer driven by hand.
class TestPlayTest : public fakes::TakeFolderFixture {
protected:
    void SetUp() override {
        TakeFolderFixture::SetUp();
        m_player.open();
        m_player.inner.lengthMs = 10'000;
    }
    TestPlayRequest request(std::int32_t cursorMs, double rate = 1.0) {
        TestPlayRequest r;
        r.notes = {{4000, 0}, {1000, 1}, {1000, 2}, {6000, 1}, {500, 3}};
        r.cursorMs = cursorMs;
        r.rate = rate;
        r.windows = *WindowSetNamed("Standard");
        r.chart = "My Chart.zvl";
        return r;
    }
    // The clock moves on `ms` of real time; the player plays on at the rate once started.
    void pass(double ms, double rate = 1.0) {
        m_clock.at += nanoseconds(static_cast<std::int64_t>(ms * 1e6));
        if (m_player.inner.playing()) {
            m_player.inner.positionMs += static_cast<std::int32_t>(ms * rate);
        }
        m_timer.tick();
    }
    // Starts a play from `cursorMs` (before 3050, so with silence first) and lets the silence
    // pass: the music then plays from 0, `m_start` is when it began.
    void startPastSilence(TestPlay& play, TestPlayRequest r) {
        const double rate = r.rate;
        play.start(std::move(r));
        pass(play.leadIn().silenceMs, rate);
        ASSERT_TRUE(m_player.inner.playing());
        m_start = m_clock.at;
    }
    PlayLog::Options logOptions() {
        PlayLog::Options o;
        o.folder = (m_root / "plays").string();
        o.wallClock = [this] {
            return m_wallNow;
        };
        return o;
    }

    fakes::TickingPlayer m_player;
    ManualClock m_clock;
    nanoseconds m_start{};
    MessageTimer m_timer{5};
    ViewLog m_view;
};

TEST_F(TestPlayTest, TheMusicStartsAfterTheLeadInSilenceAndNotesRiseAheadOfTime) {
    TestPlay play(m_view, m_player, m_clock, m_timer, nullptr);
    play.start(request(1000));
    EXPECT_TRUE(m_timer.Enabled());
    EXPECT_EQ(m_player.seeks.back(), 0);
    EXPECT_FALSE(m_player.inner.playing()); // 2050 ms of silence first
    ASSERT_EQ(play.notes().size(), 4U);     // the note at 500 ms is before the cursor
    EXPECT_EQ(m_view.released, (std::vector<std::size_t>{0, 1})); // the cursor's notes at once
    EXPECT_DOUBLE_EQ(play.songMsNow(), -2050);

    pass(2049);
    EXPECT_FALSE(m_player.inner.playing());
    pass(1);
    EXPECT_TRUE(m_player.inner.playing());
    pass(950); // the music at 950
    EXPECT_EQ(m_view.released, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_FALSE(m_player.ticking); // no ticks in the game
}

TEST_F(TestPlayTest, PressesAreJudgedAtTheirOwnInstantsAsTheSongPlaysThem) {
    TestPlay play(m_view, m_player, m_clock, m_timer, nullptr);
    startPastSilence(play, request(1000, 0.5));
    m_player.inner.positionAtInstant = [this](nanoseconds instant) {
        // The player's song time at an instant: half the real time since it started.
        return static_cast<std::int32_t>((instant - m_start).count() / 2'000'000);
    };
    pass(2000, 0.5); // song 1000

    play.press(1, m_start + milliseconds(2060)); // song 1030: 30 song ms late = 60 real ms
    ASSERT_EQ(m_view.shown.size(), 1U);
    EXPECT_EQ(m_view.shown[0].judgement, Judgement::Good); // 30 > 45 * 0.5
    EXPECT_EQ(m_view.shown[0].errorMs, 30);
    EXPECT_EQ(m_view.lit, (std::vector<int>{1}));

    play.press(2, m_start + milliseconds(1990)); // song 995
    EXPECT_EQ(m_view.shown.back().judgement, Judgement::Perfect);
    EXPECT_EQ(m_view.shown.back().errorMs, -5);
    EXPECT_EQ(play.combo(), 2);

    play.press(5, m_start + milliseconds(2100)); // nothing in lane 5
    EXPECT_EQ(m_view.shown.back().judgement, Judgement::Stray);
    EXPECT_EQ(play.combo(), 2);
}

TEST_F(TestPlayTest, APressIsJudgedByTheMillisecondNearestItsExactSongTime) {
    // Not by the millisecond it falls in: a floored song time would make every error up to
    // 1 ms early, half a millisecond on average.
    struct Case {
        double exactMs;
        std::int32_t errorMs;
    };
    for (const Case c : {Case{1000.4, 0}, Case{999.6, 0}, Case{1006.5, 7}, Case{993.7, -6}}) {
        SCOPED_TRACE(c.exactMs);
        TestPlay play(m_view, m_player, m_clock, m_timer, nullptr);
        startPastSilence(play, request(1000));
        pass(990);
        m_player.inner.exactPositionAtInstant = [&c](nanoseconds) {
            return c.exactMs;
        };
        play.press(1, m_clock.at);
        ASSERT_FALSE(m_view.shown.empty());
        EXPECT_EQ(m_view.shown.back().judgement, Judgement::Perfect);
        EXPECT_EQ(m_view.shown.back().errorMs, c.errorMs);
        m_player.inner.exactPositionAtInstant = nullptr;
    }
}

TEST_F(TestPlayTest, MissesAreReportedAsTheirWindowsCloseAndThePlayEndsAfterTheLastNote) {
    TestPlay play(m_view, m_player, m_clock, m_timer, nullptr);
    startPastSilence(play, request(1000));
    pass(1000); // song 1000
    pass(180);  // the window of the notes at 1000 closes after 1180
    EXPECT_TRUE(m_view.shown.empty());
    pass(1);
    ASSERT_EQ(m_view.shown.size(), 2U);
    EXPECT_EQ(m_view.shown[0].judgement, Judgement::Miss);
    EXPECT_FALSE(m_view.shown[0].press.has_value());

    pass(6819); // song 8000 = 2 s after the last note
    EXPECT_EQ(m_view.endings, 1);
    EXPECT_FALSE(play.running());
    EXPECT_FALSE(m_timer.Enabled());
    EXPECT_FALSE(m_player.inner.playing());
    EXPECT_TRUE(m_player.ticking); // as it was
    const Judged judged = play.judged();
    ASSERT_EQ(judged.notes.size(), 4U);
    for (const auto& note : judged.notes) {
        ASSERT_TRUE(note.has_value());
        EXPECT_EQ(note->judgement, Judgement::Miss);
    }
}

TEST_F(TestPlayTest, EscapeEndsThePlayAndLeavesTheNotesNotReachedOut) {
    TestPlay play(m_view, m_player, m_clock, m_timer, nullptr);
    startPastSilence(play, request(1000));
    pass(1500);
    play.stop();
    EXPECT_EQ(m_view.endings, 1);
    EXPECT_EQ(play.endedAtMs(), 1500);
    const Judged judged = play.judged();
    EXPECT_TRUE(judged.notes[0].has_value());
    EXPECT_FALSE(judged.notes[2].has_value());
    EXPECT_FALSE(judged.notes[3].has_value());
}

TEST_F(TestPlayTest, AutoplayHitsEveryNoteOnTimeAndJudgesNothing) {
    PlayLog log(logOptions());
    TestPlay play(m_view, m_player, m_clock, m_timer, &log);
    TestPlayRequest r = request(1000);
    r.autoplay = true;
    startPastSilence(play, std::move(r));
    pass(999);
    EXPECT_TRUE(m_view.lit.empty());
    pass(1);
    EXPECT_EQ(m_view.lit, (std::vector<int>{1, 2}));
    play.press(0, m_clock.at); // a key still lights its receptor
    EXPECT_EQ(m_view.lit.back(), 0);
    pass(7000);
    EXPECT_EQ(m_view.endings, 1);
    EXPECT_TRUE(m_view.shown.empty());
    EXPECT_TRUE(play.keptPath().empty());
    EXPECT_FALSE(std::filesystem::exists(m_root / "plays"));
}

TEST_F(TestPlayTest, ThePlayIsKeptRowByRowAsItGoes) {
    PlayLog log(logOptions());
    TestPlay play(m_view, m_player, m_clock, m_timer, &log);
    TestPlayRequest r = request(1000);
    r.offsetMs = 12;
    m_player.inner.positionAtInstant = [this](nanoseconds) {
        return m_player.inner.positionMs;
    };
    startPastSilence(play, std::move(r));
    pass(1020);
    play.press(1, m_clock.at); // song 1020 - 1000 - 12 = +8
    ASSERT_FALSE(play.keptPath().empty());
    // Written before the play ends.
    log.waitWritten();
    const PlayFile during = ReadPlayFile(play.keptPath());
    ASSERT_EQ(during.rows.size(), 1U);
    EXPECT_EQ(during.rows[0].errorMs, 8);
    EXPECT_EQ(during.header.offsetMs, 12);
    pass(200);
    play.stop();
    const PlayFile after = ReadPlayFile(play.keptPath());
    EXPECT_EQ(after.rows.size(), 2U); // and the miss of the other note at 1000
}

TEST_F(TestPlayTest, APlayThatCannotBeKeptStillRunsAndSaysSo) {
    PlayLog::Options o = logOptions();
    o.folder = "/proc/no-such-place/plays";
    PlayLog log(std::move(o));
    TestPlay play(m_view, m_player, m_clock, m_timer, &log);
    play.start(request(3050));
    EXPECT_TRUE(play.running());
    ASSERT_EQ(m_view.notices.size(), 1U);
    EXPECT_NE(m_view.notices[0].find("This play is not kept: "), std::string::npos);
}

TEST_F(TestPlayTest, WithoutMusicThePlayRunsOnTheClock) {
    m_player.close();
    TestPlay play(m_view, m_player, m_clock, m_timer, nullptr);
    play.start(request(0));
    pass(3050 + 1000);
    play.press(1, m_clock.at - milliseconds(10));
    EXPECT_EQ(m_view.shown.back().errorMs, -10);
    EXPECT_EQ(play.endMs(), 8000);
}

} // namespace
} // namespace zuvalo::play
