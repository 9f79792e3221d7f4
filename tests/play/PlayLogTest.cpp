/*
 * Drives PlayLog against files in a fresh folder and checks what a play leaves there: its name,
 * header and rows, which older plays survive, and how failures reach the caller. The usual path is
 * start() with a header, write() for the rows, then waitWritten() or finish(), after which
 * ReadPlayFile parses the file for comparison with the rows handed in. The clock is fixed, so
 * names are predictable, and a full disk is played by a file whose byte budget the test changes as
 * it goes. The reader is also given hand-written text, damaged or cut short.
 */
#include "fakes/TakeFolderFixture.h"

#include "base/Error.h"
#include "journal/JournalFile.h"
#include "journal/TakeFolder.h"
#include "play/PlayLog.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace zuvalo::play {
namespace {

using namespace std::chrono_literals;

// A play's file that takes bytes while `budget` lasts and then fails as a full disk does.
class FillingFile final : public journal::JournalFile {
public:
    // Keeps a reference, so a test can change the room left while the log has the file open; the
    // counter has to outlive the file.
    explicit FillingFile(std::size_t& budget)
        : m_budget(budget) {}
    int append(std::string_view bytes) override {
        // A chunk is taken whole or not at all: with 10 left, 22 bytes give ENOSPC and the budget
        // stays 10.
        if (bytes.size() > m_budget) {
            return ENOSPC;
        }
        m_budget -= bytes.size();
        return 0;
    }
    int sync() override { return 0; }

private:
    std::size_t& m_budget;
};

// The error is the press minus the note minus the 12 ms offset set in header(): 1534 - 1520 - 12 =
// 2, and below 1871 - 1700 - 12 = 159.
const PlayRow kHit{1520, 0, 1534, 2, Judgement::Perfect};
const PlayRow kMissBand{1700, 1, 1871, 159, Judgement::Miss};
// Absent values are nullopt and not 0, since 0 is a lane and a time of its own.
const PlayRow kUnpressed{2040, 2, std::nullopt, std::nullopt, Judgement::Miss};
const PlayRow kStray{std::nullopt, std::nullopt, 2210, std::nullopt, Judgement::Stray};

// The plays folder in a fresh folder of the test's own, the wall clock at
// 2026-12-15 16:05:03.123 UTC.
class PlayLogTest : public fakes::TakeFolderFixture {
protected:
    void SetUp() override {
        TakeFolderFixture::SetUp();
        // Only the path is set; start() has to create the folder and its parents.
        m_folder = (m_root / "state" / "zuvalo-stepgen" / "plays").string();
    }
    PlayLog::Options playOptions() {
        PlayLog::Options o;
        o.folder = m_folder;
        // Reads m_wallNow at each call, so moving it changes the time seen by a log already built.
        o.wallClock = [this] {
            return m_wallNow;
        };
        return o;
    }
    static PlayHeader header(std::string chart = "/charts/My Chart.zvl") {
        return HeaderFor(std::move(chart), JudgeSettings{*WindowSetNamed("Standard"), 0.75, 12});
    }
};

TEST_F(PlayLogTest, APlayIsWrittenInTheKeptFormatAndReadBack) {
    PlayLog log(playOptions());
    const std::string path = log.start(header());
    // After the time stamp comes the chart's file name without folder or extension, its space
    // turned into an underscore. The header keeps the path as given.
    EXPECT_EQ(path, m_folder + "/20261215-160503-123_My_Chart.tsv");
    for (const PlayRow& row : {kHit, kMissBand, kUnpressed, kStray}) {
        log.write(row);
    }
    log.finish();
    EXPECT_FALSE(log.isOpen());

    // Lanes 0, 1 and 2 are written as L, A and X. An absent value leaves its field empty but keeps
    // the tab, so a row still has five fields.
    EXPECT_EQ(readBytes(path), "# zuvalo-stepgen test play\n"
                               "# started: 2026-12-15T16:05:03.123Z\n"
                               "# chart: /charts/My Chart.zvl\n"
                               "# rate: 0.75\n"
                               "# offset_ms: 12\n"
                               "# windows: Standard\n"
                               "# window_ms: 22 45 90 135 180\n"
                               "note_ms\tlane\tpress_ms\terror_ms\tjudgement\n"
                               "1520\tL\t1534\t2\tPerfect\n"
                               "1700\tA\t1871\t159\tMiss\n"
                               "2040\tX\t\t\tMiss\n"
                               "\t\t2210\t\tStray\n");

    const PlayFile file = ReadPlayFile(path);
    EXPECT_EQ(file.header.chart, "/charts/My Chart.zvl");
    EXPECT_EQ(file.header.started, "2026-12-15T16:05:03.123Z");
    EXPECT_EQ(file.header.rate, 0.75);
    EXPECT_EQ(file.header.offsetMs, 12);
    EXPECT_EQ(file.header.windowSet, "Standard");
    // Of the five window_ms numbers the first four are the judgement limits; the last goes to
    // missBeyondMs.
    EXPECT_EQ(file.header.limitsMs, (std::array<double, 4>{22, 45, 90, 135}));
    EXPECT_EQ(file.header.missBeyondMs, 180);
    EXPECT_EQ(file.rows, (std::vector<PlayRow>{kHit, kMissBand, kUnpressed, kStray}));
    EXPECT_EQ(PlayFileNames(m_folder),
              std::vector<std::string>{"20261215-160503-123_My_Chart.tsv"});
}

TEST_F(PlayLogTest, EachRowIsInTheFileOnceTheWriterTookItWithoutWaitingForTheEnd) {
    PlayLog log(playOptions());
    const std::string path = log.start(header());
    // The header is in the file when start() returns, so this read needs no wait.
    EXPECT_TRUE(ReadPlayFile(path).rows.empty());
    log.write(kHit);
    log.waitWritten();
    EXPECT_EQ(ReadPlayFile(path).rows, std::vector<PlayRow>{kHit});
    log.write(kStray);
    log.waitWritten();
    EXPECT_EQ(ReadPlayFile(path).rows, (std::vector<PlayRow>{kHit, kStray}));
}

TEST_F(PlayLogTest, ALongPlayKeepsItsRowsInOrder) {
    std::vector<PlayRow> rows;
    for (std::int32_t i = 0; i < 2000; ++i) {
        // Every seventh row is a stray; otherwise i = 1 gives note 50, lane 1, press 31 and error
        // -19. i % 5 must not yield Stray, which the reader refuses in a row with a note.
        rows.push_back(
            i % 7 == 0 ? PlayRow{std::nullopt, std::nullopt, i * 50, std::nullopt, Judgement::Stray}
                       : PlayRow{i * 50, i % 6, i * 50 + i % 41 - 20, i % 41 - 20,
                                 static_cast<Judgement>(i % 5)});
    }
    PlayLog log(playOptions());
    const std::string path = log.start(header());
    for (const PlayRow& row : rows) {
        log.write(row);
    }
    log.finish();
    EXPECT_EQ(ReadPlayFile(path).rows, rows);
}

TEST_F(PlayLogTest, APlayKilledMidRunKeepsEveryRowWritten) {
    // The block runs in a child process, and SIGKILL lets neither destructors nor finish() run, so
    // the rows must be in the file by the end of waitWritten(). The parent never learns the
    // child's path and finds the file by listing the folder.
    EXPECT_EXIT(
        {
            PlayLog log(playOptions());
            log.start(header());
            log.write(kHit);
            log.write(kUnpressed);
            log.waitWritten();
            std::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    const auto names = PlayFileNames(m_folder);
    ASSERT_EQ(names.size(), 1U);
    EXPECT_EQ(ReadPlayFile(m_folder + '/' + names[0]).rows,
              (std::vector<PlayRow>{kHit, kUnpressed}));
}

TEST_F(PlayLogTest, PlaysInTheSameMsGetTheirOwnNamesAndAChartWithoutANameIsAPlay) {
    PlayLog log(playOptions());
    log.start(header(""));
    log.write(kHit);
    log.start(header("")); // finishes the first
    // A chart without a name is called "play", and the second file of the same ms gets ~2. Names
    // are listed in descending order and "~" sorts after ".", so ~2 comes first.
    EXPECT_EQ(PlayFileNames(m_folder), (std::vector<std::string>{"20261215-160503-123_play~2.tsv",
                                                                 "20261215-160503-123_play.tsv"}));
    EXPECT_EQ(ReadPlayFile(m_folder + "/20261215-160503-123_play.tsv").rows,
              std::vector<PlayRow>{kHit});
}

TEST_F(PlayLogTest, TheNewest200AreKeptButNeverOneStillBeingWritten) {
    ASSERT_EQ(journal::MakeTakesFolder(m_folder), 0);
    std::vector<std::string> old;
    for (int i = 0; i < 205; ++i) {
        const auto at = m_wallNow - 1h + std::chrono::seconds(i);
        old.push_back(journal::TakeFileName(journal::TakeTimeStamp(at), "old", 1, kPlayExtension));
        // "x" is no readable play, yet the file is listed and counted by its name.
        std::ofstream(m_folder + '/' + old.back()) << "x";
    }
    // The oldest of all is still being written by another play.
    ASSERT_EQ(::unlink((m_folder + '/' + old[0]).c_str()), 0);
    int error = 0;
    // The handle has to live past start() below: while it is held, the file counts as being
    // written and is spared despite its age.
    const auto writing = journal::OpenJournalFile(m_folder + '/' + old[0], error);
    ASSERT_NE(writing, nullptr);
    std::ofstream(m_folder + "/notes.txt") << "mine";

    PlayLog log(playOptions());
    const std::string path = log.start(header());

    // 206 plays: the newest 200 stay, the 6 oldest go but for the one being written.
    std::vector<std::string> expected{std::filesystem::path(path).filename().string()};
    // The new play and old[204] down to old[6] make the 200, newest first. old[1] to old[5] are
    // gone, and old[0] stays as number 201.
    for (std::size_t i = old.size() - 1; i >= 6; --i) {
        expected.push_back(old[i]);
    }
    expected.push_back(old[0]);
    EXPECT_EQ(PlayFileNames(m_folder), expected);
    EXPECT_TRUE(std::filesystem::exists(m_folder + "/notes.txt"));
}

TEST_F(PlayLogTest, NoFolderToWriteToIsAnErrorWithTheReason) {
    PlayLog::Options none = playOptions();
    none.folder.clear();
    try {
        PlayLog(none).start(header());
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("neither XDG_STATE_HOME nor HOME"), std::string::npos)
            << e.what();
    }

    // A plain file in place of a parent folder makes creating the plays folder fail with ENOTDIR;
    // the message has to carry the path and the system's text.
    std::ofstream(m_root / "state") << "a file where the folder goes";
    try {
        PlayLog(playOptions()).start(header());
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(m_folder), std::string::npos) << message;
        EXPECT_NE(message.find(std::strerror(ENOTDIR)), std::string::npos) << message;
    }
}

TEST_F(PlayLogTest, AFailedWriteIsAnErrorOnceAndTheNextPlayTriesAgain) {
    // Declared before the log, so it outlives the files that refer to it. It is changed only while
    // no row is waiting to be written.
    std::size_t budget = 0;
    PlayLog::Options o = playOptions();
    o.openFile = [&budget](const std::string& path,
                           int& error) -> std::unique_ptr<journal::JournalFile> {
        // The real file is closed again at the end of this condition; it stays on disk, empty,
        // while the bytes go to the FillingFile.
        if (!journal::OpenJournalFile(path, error)) { // holds the name
            return nullptr;
        }
        return std::make_unique<FillingFile>(budget);
    };
    PlayLog log(o);

    // Not even the header fits: no play file is left behind.
    budget = 10;
    EXPECT_THROW(log.start(header()), Error);
    EXPECT_FALSE(log.isOpen());
    EXPECT_TRUE(PlayFileNames(m_folder).empty());

    // One row fits after the header, the next does not: the failure comes out of the next call.
    budget = SIZE_MAX;
    const std::string path = log.start(header());
    // These 22 bytes are exactly the first row: kHit brings the budget to 0 and kMissBand gets
    // ENOSPC.
    budget = std::string("1520\tL\t1534\t2\tPerfect\n").size();
    log.write(kHit);
    log.write(kMissBand);
    // Returns without throwing even though a row failed; the error is kept for the next write() or
    // finish().
    log.waitWritten();
    try {
        log.write(kUnpressed);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(std::strerror(ENOSPC)), std::string::npos);
    }
    EXPECT_FALSE(log.isOpen());
    // The error was reported and the log closed, so further rows are dropped and finish() has
    // nothing to report.
    EXPECT_NO_THROW(log.write(kHit));
    EXPECT_NO_THROW(log.finish());

    // Failing at the end: finish() says so.
    budget = SIZE_MAX;
    m_wallNow += 1s;
    log.start(header());
    budget = 0;
    log.write(kHit);
    EXPECT_THROW(log.finish(), Error);
    EXPECT_FALSE(log.isOpen());

    budget = SIZE_MAX;
    m_wallNow += 1s;
    EXPECT_NE(log.start(header()), path);
    EXPECT_TRUE(log.isOpen());
    EXPECT_NO_THROW(log.write(kHit));
}

TEST_F(PlayLogTest, RowsComeFromTheJudgedOutcomes) {
    const std::vector<PlayNote> notes{{1000, 5}, {2000, 4}, {3000, 3}};
    // A PlayNote is time then lane, a PlayPress lane then time. Lane 0 has no note, so its press
    // is the stray. The end at 9000 is past the window of the note at 3000, which makes that note
    // a Miss.
    const std::vector<PlayPress> presses{{5, 990}, {4, 2150}, {0, 2500}};
    const Judged judged =
        JudgeRun(notes, presses, JudgeSettings{*WindowSetNamed("Standard")}, 9000);
    ASSERT_EQ(judged.strays.size(), 1U);
    EXPECT_EQ(RowOf(*judged.notes[0], notes, presses),
              (PlayRow{1000, 5, 990, -10, Judgement::Perfect}));
    // 150 ms is beyond the last hit limit of 135 but within 180: a Miss that keeps its press and
    // error, unlike a note never pressed.
    EXPECT_EQ(RowOf(*judged.notes[1], notes, presses),
              (PlayRow{2000, 4, 2150, 150, Judgement::Miss}));
    EXPECT_EQ(RowOf(*judged.notes[2], notes, presses),
              (PlayRow{3000, 3, std::nullopt, std::nullopt, Judgement::Miss}));
    // A stray's row leaves the lane empty, although the press had one.
    EXPECT_EQ(RowOf(judged.strays[0], notes, presses),
              (PlayRow{std::nullopt, std::nullopt, 2500, std::nullopt, Judgement::Stray}));
}

struct DamagedPlay {
    const char* what;
    std::string text;
    std::string says; // part of the error
};

TEST_F(PlayLogTest, ADamagedPlayFileIsRefusedWithWhereAndWhy) {
    const std::string columns = std::string(kPlayColumns) + "\n";
    const std::vector<DamagedPlay> cases{
        {"empty", "", "column line is missing"},
        {"columns wrong", "# zuvalo-stepgen test play\nnote_ms\tlane\n", "line 2: not a kept"},
        {"a field too many", columns + "1\tL\t2\t1\tPerfect\tx\n", "line 2: a row has 6 fields"},
        {"a field short", columns + "1\tL\t2\tPerfect\n", "4 fields"},
        {"not a step letter", columns + "1\tQ\t\t\tMiss\n", "\"Q\" is not a step letter"},
        {"not a judgement", columns + "1\tL\t\t\tGreatish\n", "\"Greatish\" is not a judgement"},
        {"not a number", columns + "1x\tL\t\t\tMiss\n", "note_ms \"1x\" is not a whole number"},
        {"too large a number", columns + "1\tL\t9999999999\t\tMiss\n", "press_ms"},
        {"a note row without its note", columns + "\t\t5\t1\tPerfect\n", "names no note"},
        {"a lane without a time", columns + "\tL\t5\t1\tPerfect\n", "names no note"},
        {"a stray with a note", columns + "1\tL\t5\t\tStray\n", "stray"},
        {"a stray without a press", columns + "\t\t\t\tStray\n", "stray"},
        {"a rate that is no number", "# rate: fast\n" + columns, "line 1: the rate \"fast\""},
        {"windows short", "# window_ms: 1 2 3\n" + columns, "not five numbers"},
    };
    for (const DamagedPlay& c : cases) {
        const std::string path = (m_root / "damaged.tsv").string();
        // The temporary stream is flushed and closed at the end of this statement, before the file
        // is read.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
        try {
            ReadPlayFile(path);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const Error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(path), std::string::npos) << c.what << ": " << message;
            EXPECT_NE(message.find(c.says), std::string::npos) << c.what << ": " << message;
        }
    }
    EXPECT_THROW(ReadPlayFile((m_root / "absent.tsv").string()), Error);
}

TEST_F(PlayLogTest, ALastRowCutShortIsLeftOut) {
    const std::string path = (m_root / "cut.tsv").string();
    std::ofstream(path, std::ios::binary)
        << std::string(kPlayColumns) + "\n1520\tL\t1534\t2\tPerfect\n1700\tA\t18";
    // The newline marks a row as complete: the 18 may be the start of 1871, so the row is dropped
    // and those before it stand.
    EXPECT_EQ(ReadPlayFile(path).rows, std::vector<PlayRow>{kHit});
}

TEST(PlaysFolderTest, FollowsTheStateHomeThenTheHomeFolder) {
    // A trailing slash is not doubled, and a relative state home is passed over for the home
    // folder. With neither the result is empty, which start() refuses.
    EXPECT_EQ(PlaysFolder("/state/", "/home/me"), "/state/zuvalo-stepgen/plays");
    EXPECT_EQ(PlaysFolder("relative", "/home/me"), "/home/me/.local/state/zuvalo-stepgen/plays");
    EXPECT_EQ(PlaysFolder(nullptr, nullptr), "");
    EXPECT_TRUE(PlayFileNames("/nonexistent/zuvalo-plays").empty());
}

} // namespace
} // namespace zuvalo::play
