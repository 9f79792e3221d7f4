/*
 * Checks the path of a take from the recorder's thread to disk: a queue hands values from one
 * thread to another, and a journal has its own thread write what it is handed. The files are read
 * only after waitHandled() or after the journal is destroyed, since before that the writer may
 * still be behind.
 */
#include "fakes/TakeFolderFixture.h"

#include "journal/SpscQueue.h"
#include "journal/TakeJournal.h"

#include <gtest/gtest.h>

#include <thread>

namespace zuvalo::journal {
namespace {

TEST(SpscQueueTest, ValuesCrossBetweenThreadsInOrder) {
    constexpr int kCount = 200'000;
    SpscQueue<std::string> queue;
    std::thread producer([&queue] {
        for (int i = 0; i < kCount; ++i) {
            queue.push(std::to_string(i));
        }
    });
    int next = 0;
    while (next < kCount) {
        // pop() does not wait: it gives an empty optional when nothing is there, so the loop spins
        // until all values have come.
        if (auto value = queue.pop()) {
            ASSERT_EQ(*value, std::to_string(next));
            ++next;
        }
    }
    // Joined before the last pop(), so no push can still be under way when the queue is checked to
    // be empty.
    producer.join();
    EXPECT_FALSE(queue.pop().has_value());
}

using TakeJournalTest = fakes::TakeFolderFixture;

TEST_F(TakeJournalTest, TheWriterThreadWritesEachTakeAsTheRecorderHandsItOver) {
    TakeJournal journal(options());
    journal.takeStarted("/music/song.ogg");
    journal.stepAdded("L 100");
    journal.stepAdded("A 250");
    journal.takeEnded(TakeEnd::EndOfSong);
    journal.takeSaved("/charts/song.zvl");
    journal.waitHandled();
    const std::string stem = m_folder + "/20261215-160503-123_song";
    EXPECT_EQ(readBytes(stem + ".zvl"), "L 100\r\nA 250\r\n");
    const TakeSidecar sidecar = ParseTakeSidecar(readBytes(stem + ".take"));
    EXPECT_EQ(sidecar.ended, TakeEnd::EndOfSong);
    EXPECT_EQ(sidecar.saved, "/charts/song.zvl");
}

TEST_F(TakeJournalTest, StepsHandedOverBeforeTheJournalGoesAreWrittenOut) {
    {
        // There is no takeEnded() or waitHandled() here: the closing brace destroys the journal,
        // and all 100 steps must be in the file by then.
        TakeJournal journal(options(), std::chrono::milliseconds(1000));
        journal.takeStarted("song.wav");
        for (int i = 0; i < 100; ++i) {
            journal.stepAdded("X " + std::to_string(i));
        }
    }
    std::string expected;
    for (int i = 0; i < 100; ++i) {
        expected += "X " + std::to_string(i) + "\r\n";
    }
    EXPECT_EQ(readBytes(m_folder + "/20261215-160503-123_song.zvl"), expected);
}

} // namespace
} // namespace zuvalo::journal
