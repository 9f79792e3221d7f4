/*
 * Feeds a TakeWriter hand-made events and time points, then checks the step files, sidecars,
 * permissions and reports it leaves behind. The time is passed in with each call, so waiting is
 * simulated by adding to m_t0 and no test sleeps. Some tests use real files and read the bytes
 * back; others swap in a fake file that logs each append and sync and can run out of room. The
 * tests of the limit fill the folder with older takes before they start one more.
 */
#include "fakes/TakeFolderFixture.h"

#include "journal/JournalFile.h"
#include "journal/TakeFolder.h"
#include "journal/TakeSidecar.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <sys/stat.h>

namespace zuvalo::journal {
namespace {

using namespace std::chrono_literals;
using Clock = TakeWriter::Clock;

// A take's step file that keeps what it was asked in `log` and, when `limit` is set, takes only
// that many bytes in all and then fails as a full disk does.
class FakeJournalFile final : public JournalFile {
public:
    // The log is held by reference and must outlive the file. The limit is copied, so changing
    // m_failAfter later affects only files opened after that.
    FakeJournalFile(std::vector<std::string>& log, std::optional<std::size_t> limit)
        : m_log(log)
        , m_limit(limit) {}
    int append(std::string_view bytes) override {
        // With a limit of 10 and nothing written yet, 16 bytes log "append failed after 10", the
        // room that was left. The count then jumps to the limit, so a further append of even one
        // byte fails too.
        if (m_limit && m_written + bytes.size() > *m_limit) {
            m_log.push_back("append failed after " + std::to_string(*m_limit - m_written));
            m_written = *m_limit;
            // The error number is returned rather than left in errno. Its system text is what the
            // tests look for in the report and the sidecar.
            return ENOSPC;
        }
        m_written += bytes.size();
        m_log.push_back("append " + std::string(bytes));
        return 0;
    }
    int sync() override {
        m_log.emplace_back("sync");
        return 0;
    }

private:
    std::vector<std::string>& m_log;
    std::optional<std::size_t> m_limit;
    std::size_t m_written = 0;
};

class TakeWriterTest : public fakes::TakeFolderFixture {
protected:
    const Clock::time_point m_t0 = Clock::time_point(10s);
    std::vector<std::string> m_fileLog;
    std::optional<std::size_t> m_failAfter; // for the next file opened

    // Options whose files are fakes (the real ones are still created, empty, to hold the name).
    TakeWriter::Options fakeFiles() {
        TakeWriter::Options o = options();
        // m_failAfter is read each time a file is opened, so a test may set it after making the
        // writer but must do so before the Start event. The lambda captures this, so the writer
        // must not outlive the fixture.
        o.openFile = [this](const std::string& path, int& error) -> std::unique_ptr<JournalFile> {
            // The real file's handle is a temporary, dropped at the end of this condition; from
            // then on the bytes go to the log alone. On failure the caller gets the real error
            // through the reference.
            if (!OpenJournalFile(path, error)) {
                return nullptr;
            }
            return std::make_unique<FakeJournalFile>(m_fileLog, m_failAfter);
        };
        return o;
    }
    // The text of an event depends on its kind: the music's path here, a step line without its
    // line ending, or the name a chart was saved under. Only End carries a real ending; the others
    // fill in NotEnded.
    static TakeEvent start(const std::string& music) {
        return {TakeEvent::Kind::Start, music, TakeEnd::NotEnded};
    }
    static TakeEvent step(const std::string& line) {
        return {TakeEvent::Kind::Step, line, TakeEnd::NotEnded};
    }
    static TakeEvent end(TakeEnd how) { return {TakeEvent::Kind::End, {}, how}; }
    static TakeEvent saved(const std::string& name) {
        return {TakeEvent::Kind::Saved, name, TakeEnd::NotEnded};
    }
    // Cuts the extension off by length without checking it, so the path must end in
    // kStepsExtension. The sidecar is read from disk on each call, so two calls can show a change
    // between them.
    static TakeSidecar sidecarOf(const std::string& stepsPath) {
        const std::string stem = stepsPath.substr(0, stepsPath.size() - kStepsExtension.size());
        return ParseTakeSidecar(readBytes(stem + std::string(kSidecarExtension)));
    }
};

TEST_F(TakeWriterTest, StepsAreWrittenOnceTheOldestHasWaitedTheFlushInterval) {
    TakeWriter writer(options());
    writer.handle(start("/music/song.ogg"), m_t0);
    const std::string path = writer.stepsPath();
    EXPECT_EQ(path, m_folder + "/20261215-160503-123_song.zvl");

    writer.handle(step("L 100"), m_t0);
    // The step was handed over at m_t0 and the interval is 50 ms, so one millisecond short of that
    // must leave the file empty.
    writer.flushIfDue(m_t0 + 49ms);
    EXPECT_EQ(readBytes(path), "");
    writer.flushIfDue(m_t0 + 50ms);
    EXPECT_EQ(readBytes(path), "L 100\r\n");

    writer.handle(step("A 160"), m_t0 + 60ms);
    writer.handle(step("B 170"), m_t0 + 70ms);
    // The wait runs from the oldest step still held, A at 60 ms, so both lines are due at 110 ms.
    // Counting from B would give 120 ms, and counting from the last flush 100 ms.
    writer.flushIfDue(m_t0 + 109ms);
    EXPECT_EQ(readBytes(path), "L 100\r\n");
    writer.flushIfDue(m_t0 + 110ms);
    EXPECT_EQ(readBytes(path), "L 100\r\nA 160\r\nB 170\r\n");
    EXPECT_TRUE(m_reports.empty());
}

TEST_F(TakeWriterTest, TheEndWritesWhatIsLeftThenSyncsAndRecordsHowItEnded) {
    TakeWriter writer(fakeFiles());
    writer.handle(start("/music/song.ogg"), m_t0);
    const std::string path = writer.stepsPath();
    // The sidecar is on disk as soon as the take starts, already marked NotEnded, so a run that is
    // cut short needs no further write to say so.
    const TakeSidecar atStart = sidecarOf(path);
    EXPECT_EQ(atStart.music, "/music/song.ogg");
    EXPECT_EQ(atStart.started, "2026-12-15T16:05:03.123Z");
    EXPECT_EQ(atStart.ended, TakeEnd::NotEnded);

    writer.handle(step("L 1"), m_t0);
    writer.handle(step("A -2"), m_t0 + 1ms);
    writer.handle(end(TakeEnd::Escape), m_t0 + 2ms);
    // flushIfDue was not called, so the End event alone wrote both lines, in one append, and
    // synced after it.
    EXPECT_EQ(m_fileLog, (std::vector<std::string>{"append L 1\r\nA -2\r\n", "sync"}));
    EXPECT_FALSE(writer.takeOpen());
    EXPECT_EQ(sidecarOf(path).ended, TakeEnd::Escape);

    // Saved comes after the take has closed, and must add the name to that take's sidecar without
    // losing the ending.
    writer.handle(saved("/charts/mine.zvl"), m_t0 + 5s);
    EXPECT_EQ(sidecarOf(path).saved, "/charts/mine.zvl");
    EXPECT_EQ(sidecarOf(path).ended, TakeEnd::Escape);
}

TEST_F(TakeWriterTest, ATakeStillOpenWhenTheWriterGoesIsWrittenOutAndStaysNotEnded) {
    std::string path;
    {
        TakeWriter writer(fakeFiles());
        writer.handle(start("song.wav"), m_t0);
        writer.handle(step("R 5"), m_t0);
        path = writer.stepsPath();
    }
    // No End or flush was handled, so the append and the sync both come from the writer's
    // destruction at the end of the block above.
    EXPECT_EQ(m_fileLog, (std::vector<std::string>{"append R 5\r\n", "sync"}));
    EXPECT_EQ(sidecarOf(path).ended, TakeEnd::NotEnded);
}

TEST_F(TakeWriterTest, AFailingWriteIsReportedOnceAndTheNextTakeTriesAgain) {
    TakeWriter writer(fakeFiles());
    m_failAfter = 10;
    writer.handle(start("song.wav"), m_t0);
    const std::string first = writer.stepsPath();
    writer.handle(step("L 1000"), m_t0);
    writer.handle(step("A 2000"), m_t0);
    writer.flushIfDue(m_t0 + 1s); // 16 bytes to a file that takes 10
    writer.handle(step("B 3000"), m_t0 + 1s);
    writer.handle(end(TakeEnd::EndOfSong), m_t0 + 2s);
    // After the failed append the later step and the End try no further append and no sync, yet
    // the End still reaches the sidecar.
    EXPECT_EQ(m_fileLog, (std::vector<std::string>{"append failed after 10"}));
    ASSERT_EQ(m_reports.size(), 1U);
    EXPECT_NE(m_reports[0].find(first), std::string::npos) << m_reports[0];
    EXPECT_NE(m_reports[0].find("No space left on device"), std::string::npos) << m_reports[0];
    const TakeSidecar sidecar = sidecarOf(first);
    EXPECT_EQ(sidecar.failed, "No space left on device");
    EXPECT_EQ(sidecar.ended, TakeEnd::EndOfSong);

    // The second take fails too, unreported; the third finds room again.
    writer.handle(start("song.wav"), m_t0 + 3s);
    writer.handle(step("L 1000"), m_t0 + 3s);
    writer.handle(step("A 2000"), m_t0 + 3s);
    // This take opens a file of its own with a fresh count, so its 16 bytes fail against the limit
    // of 10 once more. The report count checked at the end shows that it stayed quiet.
    writer.handle(end(TakeEnd::Escape), m_t0 + 4s);
    m_failAfter.reset();
    m_fileLog.clear();
    m_wallNow += 10s;
    writer.handle(start("song.wav"), m_t0 + 5s);
    writer.handle(step("X 7"), m_t0 + 5s);
    writer.handle(end(TakeEnd::Escape), m_t0 + 6s);
    EXPECT_EQ(m_fileLog, (std::vector<std::string>{"append X 7\r\n", "sync"}));
    EXPECT_EQ(sidecarOf(writer.stepsPath()).failed, "");
    EXPECT_EQ(m_reports.size(), 1U);
}

TEST_F(TakeWriterTest, AFolderThatCannotBeMadeIsReportedOnceAndNothingIsWritten) {
    // A file where the folder's parent should be.
    std::filesystem::create_directories(m_root / "state");
    // The stream is a temporary and closes at the semicolon, so the plain file is in place before
    // the writer tries to make a folder beneath it.
    std::ofstream(m_root / "state" / "zuvalo-stepgen") << "in the way";
    TakeWriter writer(options());
    // The second round shows that the report comes once per writer, not once per take, and that
    // steps, ends and saves are accepted with no file open.
    for (int take = 0; take < 2; ++take) {
        writer.handle(start("song.wav"), m_t0);
        writer.handle(step("L 1"), m_t0);
        writer.handle(end(TakeEnd::Escape), m_t0);
        writer.handle(saved("/charts/x.zvl"), m_t0);
    }
    ASSERT_EQ(m_reports.size(), 1U);
    EXPECT_NE(m_reports[0].find("Not a directory"), std::string::npos) << m_reports[0];
    EXPECT_FALSE(std::filesystem::exists(m_folder));
}

TEST_F(TakeWriterTest, TheFolderIsPrivateToTheUser) {
    std::filesystem::create_directories(m_folder);
    ::chmod(m_folder.c_str(), 0755); // made by someone else, too open
    TakeWriter writer(options());
    writer.handle(start("song.wav"), m_t0);
    struct stat info {};
    ASSERT_EQ(::stat(m_folder.c_str(), &info), 0);
    // The mask drops the file type but keeps the set-id and sticky bits, so those must be clear as
    // well.
    EXPECT_EQ(info.st_mode & 07777, 0700U);
    ASSERT_EQ(::stat(writer.stepsPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600U);
}

TEST_F(TakeWriterTest, TakesStartedInTheSameMillisecondGetTheirOwnFiles) {
    TakeWriter writer(options());
    std::vector<std::string> paths;
    for (int take = 0; take < 3; ++take) {
        writer.handle(start("/a/song.ogg"), m_t0);
        // Each take writes its own number, so the contents show that no take reused another's
        // file, which the names alone would not.
        writer.handle(step("L " + std::to_string(take)), m_t0);
        writer.handle(end(TakeEnd::Escape), m_t0);
        paths.push_back(writer.stepsPath());
    }
    EXPECT_EQ(names(".zvl"), (std::vector<std::string>{"20261215-160503-123_song.zvl",
                                                       "20261215-160503-123_song~2.zvl",
                                                       "20261215-160503-123_song~3.zvl"}));
    for (int take = 0; take < 3; ++take) {
        EXPECT_EQ(readBytes(paths[static_cast<std::size_t>(take)]),
                  "L " + std::to_string(take) + "\r\n");
    }
}

// Older takes with their sidecars, each a minute apart, the oldest first.
class TakeLimitTest : public TakeWriterTest {
protected:
    std::vector<std::string> makeOldTakes(int count) {
        std::filesystem::create_directories(m_folder);
        std::vector<std::string> made;
        for (int i = 0; i < count; ++i) {
            // With a count of 205 the first take is a day and 205 minutes old and the last a day
            // and one minute. Index order is therefore age order, and all are older than a take
            // started now.
            const auto start = m_wallNow - std::chrono::minutes(count - i) - 24h;
            const std::string stem =
                m_folder + '/' + TakeFileName(TakeTimeStamp(start), "old", 1, "");
            std::ofstream(stem + ".zvl", std::ios::binary) << "L 1\r\n";
            std::ofstream(stem + ".take") << "ended=Escape\n";
            made.push_back(stem + ".zvl");
        }
        return made;
    }
};

TEST_F(TakeLimitTest, TheNewest200AreKeptTheOldestGoFirstWithTheirSidecars) {
    const std::vector<std::string> old = makeOldTakes(205);
    TakeWriter writer(options());
    writer.handle(start("song.wav"), m_t0);
    EXPECT_EQ(names(".zvl").size(), 200U);
    EXPECT_EQ(names(".take").size(), 200U);
    for (std::size_t i = 0; i < old.size(); ++i) {
        // The new take counts towards the limit: 205 + 1 - 200 leaves 6 to remove, which are
        // indexes 0 to 5.
        EXPECT_EQ(std::filesystem::exists(old[i]), i >= 6) << old[i];
    }
    EXPECT_TRUE(std::filesystem::exists(writer.stepsPath()));
}

TEST_F(TakeLimitTest, ATakeStillBeingWrittenIsNeverRemoved) {
    const std::vector<std::string> old = makeOldTakes(202);
    // The oldest is being written by another run of the program: its lock is held.
    int error = 0;
    // The finished file made above goes first, so that OpenJournalFile creates it afresh; the
    // handle must then live to the end of the test to keep the lock.
    std::filesystem::remove(old[0]);
    const auto otherRun = OpenJournalFile(old[0], error);
    ASSERT_NE(otherRun, nullptr);
    // This run's clock is wrong: its take has the oldest name of all.
    m_wallNow -= 365 * 24h;
    TakeWriter writer(options());
    writer.handle(start("song.wav"), m_t0);
    EXPECT_TRUE(std::filesystem::exists(writer.stepsPath()));
    EXPECT_TRUE(std::filesystem::exists(old[0]));
    EXPECT_FALSE(std::filesystem::exists(old[1])); // the only one that could go
    EXPECT_TRUE(std::filesystem::exists(old[2]));
    // 202 old takes and the new one make 203, three over the limit. The three oldest names are the
    // new take, old[0] and old[1]; two are in use, so only one goes and no newer take is removed
    // in their place.
    EXPECT_EQ(names(".zvl").size(), 202U);
}

} // namespace
} // namespace zuvalo::journal
