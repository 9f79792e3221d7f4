// The previewer's rules without a window: the scriptable player stands in for the music, the
// scheduler's timer is ticked by hand, and a fake view records the notes it is asked for.
#include "previewer/Previewer.h"

#include "base/Error.h"
#include "fakes/CountingTimerDriver.h"
#include "fakes/ScriptablePlayer.h"
#include "stepdata/Lanes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zuvalo::previewer {
namespace {

using fakes::CountingTimerDriver;
using fakes::ScriptablePlayer;

struct Note {
    std::string picture;
    int x;
    display::StartRow row;
};

// Records what the rules ask of the window.
class FakePreviewerView final : public PreviewerView {
public:
    void setPlayEnabled(bool enabled) override { playEnabled.push_back(enabled); }
    void createReceptor(std::string_view picture, int x) override {
        receptors.emplace_back(std::string(picture), x);
    }
    void createNote(std::string_view picture, int x, display::StartRow row) override {
        notes.push_back({std::string(picture), x, row});
    }
    void setFrameTimerEnabled(bool enabled) override { frameTimer.push_back(enabled); }

    std::vector<bool> playEnabled;
    std::vector<std::pair<std::string, int>> receptors; // picture, column
    std::vector<Note> notes;
    std::vector<bool> frameTimer;
};

// The previewer's picture and column for each step letter, written out here rather than read
// from the lane table, so that a wrong entry in the table shows as a wrong letter.
struct ExpectedNote {
    char letter;
    std::string_view picture;
    int x;
};
constexpr ExpectedNote kExpectedNotes[] = {{'L', "il", 20},  {'A', "ia", 90},  {'X', "iu", 161},
                                           {'Y', "id", 232}, {'B', "ir", 308}, {'R', "rb", 382}};

// The step letter of a released note, from its picture and column; '?' when none matches.
char LetterOf(const Note& note) {
    for (const ExpectedNote& expected : kExpectedNotes) {
        if (expected.picture == note.picture && expected.x == note.x &&
            note.row == display::RowAtBottom) {
            return expected.letter;
        }
    }
    return '?';
}

class PreviewerTest : public ::testing::Test {
protected:
    PreviewerTest() {
        m_timer1.OnTimer = [this] {
            m_previewer.Timer1Timer();
        };
        m_timer1.setDriver(&m_driver);
        m_player.lengthMs = 600'000;
    }
    ~PreviewerTest() override {
        m_timer1.setDriver(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    // A step file of `lines` (CR LF after each), loaded with Load Step File.
    void load(const StepList& lines) { m_previewer.LoadStepFile(writeStepFile(lines)); }
    std::string writeStepFile(const StepList& lines) {
        std::filesystem::create_directories(m_dir);
        const auto path = m_dir / ("chart" + std::to_string(m_files++) + ".zvl");
        std::ofstream out(path, std::ios::binary);
        for (const std::string& line : lines) {
            out << line << "\r\n";
        }
        return path.string();
    }
    // A track opened with Load Track File, then "Play".
    void openAndPlay() {
        m_previewer.LoadTrackFile("song.ogg");
        m_previewer.Button3Click();
    }

    // One tick of the scheduler; an error it raises goes where the error box would show it.
    void tick() {
        try {
            m_timer1.tick();
        } catch (const Error& error) {
            m_errors.emplace_back(error.what());
        }
    }
    // Ticks `count` times; per tick the letter of the note released then, or '.' for none.
    std::string ticks(int count) {
        std::string trace;
        for (int i = 0; i < count; ++i) {
            const std::size_t before = m_view.notes.size();
            tick();
            trace += m_view.notes.size() == before ? '.' : LetterOf(m_view.notes.back());
            EXPECT_LE(m_view.notes.size(), before + 1) << "more than one note in a tick";
        }
        return trace;
    }

    FakePreviewerView m_view;
    ScriptablePlayer m_player;
    MessageTimer m_timer1{1};
    CountingTimerDriver m_driver;
    Previewer m_previewer{m_view, m_player, m_timer1};
    std::vector<std::string> m_errors;

private:
    std::filesystem::path m_dir =
        std::filesystem::temp_directory_path() / ("zuvalo-previewer-" + std::to_string(::getpid()));
    int m_files = 0;
};

// --- The scheduler: which line leaves at which tick ----------------------------------------

struct ScheduleCase {
    const char* name;
    friend void PrintTo(const ScheduleCase& c, std::ostream* os) { *os << c.name; }
    StepList lines;
    std::int32_t lengthMs;
    // The player's position at each tick, and per tick the letter released ('.' for none).
    std::vector<std::int32_t> positions;
    std::string released;
};

class Schedule : public PreviewerTest, public ::testing::WithParamInterface<ScheduleCase> {};

TEST_P(Schedule, ReleasesEachLineOnceItIsDueInListOrderOnePerTick) {
    const ScheduleCase& c = GetParam();
    m_player.lengthMs = c.lengthMs;
    load(c.lines);
    openAndPlay();
    std::string trace;
    for (const std::int32_t position : c.positions) {
        m_player.positionMs = position;
        trace += ticks(1);
    }
    EXPECT_EQ(trace, c.released);
    EXPECT_TRUE(m_errors.empty());
    EXPECT_TRUE(m_timer1.Enabled()); // the scheduler keeps ticking whatever happened
    for (const Note& note : m_view.notes) {
        EXPECT_EQ(note.row, display::RowAtBottom);
    }
}

const ScheduleCase kScheduleCases[] = {
    {"EmptyListReleasesNothing", {}, 10'000, {0, 5000, 10'000}, "..."},
    {"TimesBelowTheLeadTimeAreDueAtOnce",
     {"A 0", "B 3049", "X -15", "L -2147483648"},
     10'000,
     {0, 0, 0, 0, 0},
     "ABXL."},
    {"DueExactlyWhenThePositionReachesTimeMinus3050",
     {"Y 5000"},
     10'000,
     {1949, 1949, 1950, 1950},
     "..Y."},
    {"ThreeDueTogetherLeaveOnThreeConsecutiveTicks",
     {"L 5000", "R 5000", "Y 5000", "A 9000"},
     10'000,
     {1900, 1950, 1950, 1950, 1950, 1950},
     ".LRY.."},
    {"AnEarlierLineListedLaterWaitsForTheOneBeforeIt",
     {"A 8000", "B 5000"},
     10'000,
     {1950, 4949, 4950, 4950, 4950},
     "..AB."},
    {"ALineDueBeyondTheEndNeverLeavesNorDoTheLinesAfterIt",
     {"A 1000", "B 7000", "X 2000"},
     3000,
     {0, 1000, 3000, 3000, 3000},
     "A...."},
    {"EveryLetterGetsItsLanesPictureAndColumn",
     {"L 0", "A 0", "X 0", "Y 0", "B 0", "R 0"},
     10'000,
     {0, 0, 0, 0, 0, 0},
     "LAXYBR"},
    {"TheTimeTextFollowsTheIntegerRule",
     {"X $1F", "Y  -40", "B+3050"},
     10'000,
     {0, 0, 0, 0},
     "XYB."},
};

INSTANTIATE_TEST_SUITE_P(Previewer, Schedule, ::testing::ValuesIn(kScheduleCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(PreviewerTest, ALetterOutsideTheSixIsPassedOverWithoutANoteOnceDue) {
    load({"a 0", "Q 5000", "", "B 0"});
    openAndPlay();
    // "Q 5000" holds the chart until it is due, like any other line; the empty line is not an
    // integer time and is reported.
    EXPECT_EQ(ticks(3), "...");
    EXPECT_EQ(m_previewer.NextStep, 1);
    m_player.positionMs = 1950;
    EXPECT_EQ(ticks(3), "..B");
    EXPECT_EQ(m_view.notes.size(), 1U);
    EXPECT_EQ(m_errors, std::vector<std::string>{"'' is not a valid integer value"});
}

TEST_F(PreviewerTest, ATimeThatIsNoIntegerIsReportedOnceAndTheChartPlaysOn) {
    load({"A 1520 ", "B 0", "X 12x", "Y 0"});
    openAndPlay();
    EXPECT_EQ(ticks(6), ".B.Y..");
    EXPECT_EQ(m_errors, (std::vector<std::string>{"'1520 ' is not a valid integer value",
                                                  "'12x' is not a valid integer value"}));
    EXPECT_EQ(m_previewer.NextStep, 4);
}

TEST_F(PreviewerTest, NothingIsReleasedWhileNoTrackIsOpen) {
    load({"A 0", "B 0"});
    openAndPlay();
    m_player.openError = "The specified file was not found";
    EXPECT_THROW(m_previewer.LoadTrackFile("missing.ogg"), Error);
    m_player.positionMs = 50'000; // whatever the position query yields without a track
    EXPECT_EQ(ticks(3), "...");
    EXPECT_TRUE(m_timer1.Enabled());
    EXPECT_EQ(m_view.playEnabled, std::vector<bool>{true}); // a failed load does not disable Play

    m_player.openError.reset();
    m_previewer.LoadTrackFile("song.ogg");
    EXPECT_EQ(ticks(3), "AB.");
}

// --- Play ---------------------------------------------------------------------------------

TEST_F(PreviewerTest, PlayRestartsTheListPlaysAndRunsTheSchedulerWithoutRestartingItsTicks) {
    load({"A 0", "B 0"});
    m_previewer.LoadTrackFile("song.ogg");
    EXPECT_EQ(m_view.playEnabled, std::vector<bool>{true});
    EXPECT_FALSE(m_player.playing());
    EXPECT_EQ(ticks(1), "."); // stopped: no ticks

    m_previewer.Button3Click();
    EXPECT_TRUE(m_player.playing());
    EXPECT_TRUE(m_timer1.Enabled());
    EXPECT_EQ(m_driver.starts, 1);
    EXPECT_EQ(ticks(1), "A");

    m_previewer.Button3Click();
    EXPECT_EQ(m_previewer.NextStep, 0);
    EXPECT_EQ(m_driver.starts, 1); // already running: the rhythm goes on
    EXPECT_EQ(m_player.calls().play, 2);
}

TEST_F(PreviewerTest, PlayWhilePlayingReleasesTheDueLinesAgainWhereTheMusicIs) {
    load({"A 0", "B 1000", "X 9000"});
    openAndPlay();
    m_player.positionMs = 2000;
    EXPECT_EQ(ticks(3), "AB.");
    m_previewer.Button3Click();
    EXPECT_EQ(m_player.positionMs, 2000); // the music goes on from where it is
    EXPECT_EQ(ticks(3), "AB.");
    EXPECT_EQ(m_view.notes.size(), 4U); // the notes already out stay
}

TEST_F(PreviewerTest, PlayAfterTheEndStartsTheTrackAndTheChartAgain) {
    m_player.lengthMs = 8000;
    load({"A 0", "B 4000"});
    openAndPlay();
    m_player.positionMs = 8000;
    EXPECT_EQ(ticks(3), "AB.");
    m_previewer.Button3Click();
    EXPECT_EQ(m_player.positionMs, 0);
    EXPECT_EQ(ticks(2), "A.");
    m_player.positionMs = 950;
    EXPECT_EQ(ticks(1), "B");
}

TEST_F(PreviewerTest, PlayWithoutATrackReportsAndLeavesTheSchedulerAsItWas) {
    load({"A 0"});
    EXPECT_THROW(
        {
            try {
                m_previewer.Button3Click();
            } catch (const Error& e) {
                EXPECT_STREQ(e.what(), kNoDeviceOpen);
                throw;
            }
        },
        Error);
    EXPECT_FALSE(m_timer1.Enabled());

    openAndPlay();
    EXPECT_EQ(ticks(1), "A");
    m_player.openError = "Unknown error code";
    EXPECT_THROW(m_previewer.LoadTrackFile("bad.mp3"), Error);
    EXPECT_THROW(m_previewer.Button3Click(), Error);
    EXPECT_EQ(m_previewer.NextStep, 0);
    EXPECT_TRUE(m_timer1.Enabled()); // a running scheduler keeps running
}

// --- Loading while the chart runs ----------------------------------------------------------

TEST_F(PreviewerTest, ANewStepFileIsScheduledFromTheCurrentNextStep) {
    load({"A 0", "B 0", "X 9000"});
    openAndPlay();
    EXPECT_EQ(ticks(3), "AB.");
    load({"L 0", "R 0", "Y 0", "A 0"});
    EXPECT_EQ(m_previewer.NextStep, 2);
    EXPECT_EQ(ticks(3), "YA.");
    load({"B 0", "X 0"}); // no longer than NextStep: nothing more
    EXPECT_EQ(ticks(2), "..");
    m_previewer.Button3Click();
    EXPECT_EQ(ticks(3), "BX.");
}

TEST_F(PreviewerTest, AStepFileThatCannotBeOpenedKeepsTheList) {
    load({"A 0", "B 0"});
    const std::string missing = writeStepFile({}) + ".gone";
    try {
        m_previewer.LoadStepFile(missing);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Cannot open file \"", 0), 0U) << e.what();
    }
    EXPECT_EQ(m_previewer.steps(), (StepList{"A 0", "B 0"}));
}

TEST_F(PreviewerTest, ANewTrackWhilePlayingStopsTheMusicAndIsComparedFromItsStart) {
    load({"A 0", "B 5000"});
    openAndPlay();
    m_player.positionMs = 4000;
    EXPECT_EQ(ticks(1), "A");
    m_previewer.LoadTrackFile("other.wav");
    EXPECT_FALSE(m_player.playing());
    EXPECT_EQ(m_player.log.back(), "open other.wav");
    EXPECT_EQ(m_player.positionMs, 0);
    EXPECT_EQ(ticks(3), "...");
    EXPECT_EQ(m_previewer.NextStep, 1);
}

// --- Test notes and closing ---------------------------------------------------------------

TEST_F(PreviewerTest, AKeyGivesTheLeftArrowAtX70BelowTheSurface) {
    m_previewer.FormKeyDown();
    m_previewer.FormKeyDown();
    ASSERT_EQ(m_view.notes.size(), 2U);
    EXPECT_EQ(m_view.notes[1].picture, "ia");
    EXPECT_EQ(m_view.notes[1].x, 70);
    EXPECT_EQ(m_view.notes[1].row, display::RowBelowSurface);
}

// A B Y X L R, each with its lane's previewer picture and column, written out here.
TEST_F(PreviewerTest, TheReadySurfaceGetsTheReceptorsInTheirOrderAndThenTheFrames) {
    m_previewer.DXDraw1Initialize();
    const std::vector<std::pair<std::string, int>> expected{{"ia", 90},  {"ir", 308}, {"id", 232},
                                                            {"iu", 161}, {"il", 20},  {"rb", 382}};
    EXPECT_EQ(m_view.receptors, expected);
    EXPECT_EQ(m_view.frameTimer, std::vector<bool>{true});
    EXPECT_TRUE(m_view.notes.empty());
}

TEST_F(PreviewerTest, CloseWhilePlayingStopsEverythingAndPlayResumesWithABurst) {
    load({"A 0", "B 4000", "X 5000", "Y 12000"});
    openAndPlay();
    m_player.positionMs = 500;
    EXPECT_EQ(ticks(2), "A.");
    m_player.positionMs = 6000;
    m_previewer.FormClose();
    EXPECT_FALSE(m_player.playing());
    EXPECT_FALSE(m_timer1.Enabled());
    EXPECT_EQ(m_driver.stops, 1);
    EXPECT_EQ(m_view.frameTimer, std::vector<bool>{false});
    EXPECT_EQ(ticks(3), "..."); // closed: the scheduler is stopped

    m_previewer.Button3Click();
    EXPECT_TRUE(m_player.playing());
    EXPECT_EQ(m_player.positionMs, 6000); // resumed where it stopped
    EXPECT_EQ(ticks(4), "ABX.");
}

TEST_F(PreviewerTest, CloseWithoutATrackIsNoErrorAndStillStopsBothTimers) {
    m_timer1.SetEnabled(true);
    EXPECT_NO_THROW(m_previewer.FormClose());
    EXPECT_EQ(m_player.calls().stop, 1);
    EXPECT_FALSE(m_timer1.Enabled());
    EXPECT_EQ(m_view.frameTimer, std::vector<bool>{false});
    EXPECT_TRUE(m_view.notes.empty());
}

} // namespace
} // namespace zuvalo::previewer
