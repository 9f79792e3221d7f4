#pragma once

#include "journal/SpscQueue.h"
#include "journal/TakeLog.h"
#include "journal/TakeWriter.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace zuvalo::journal {

// The take journal: every take written to the takes folder while it is captured, so that none
// is lost to Start Recording, a closed window or a killed program. The recorder's calls (UI
// thread) only hand their event to a lock-free queue; a writer thread of the journal's own
// takes them every `pumpPeriod` and runs the TakeWriter, which does all the file work.
// Destroying the journal writes and syncs what is left and stops the thread.
class TakeJournal final : public TakeLog {
public:
    explicit TakeJournal(TakeWriter::Options options,
                         std::chrono::milliseconds pumpPeriod = std::chrono::milliseconds(10));
    ~TakeJournal();
    TakeJournal(const TakeJournal&) = delete;
    TakeJournal& operator=(const TakeJournal&) = delete;

    void takeStarted(std::string_view musicFile) override;
    void stepAdded(std::string_view stepLine) override;
    void takeEnded(TakeEnd how) override;
    void takeSaved(std::string_view fileName) override;

    // Waits until the writer has taken every event handed over so far (tests, benches).
    void waitHandled() const;

private:
    void hand(TakeEvent event);
    void run();

    TakeWriter m_writer; // the writer thread's only
    std::chrono::milliseconds m_pumpPeriod;
    SpscQueue<TakeEvent> m_queue;
    std::atomic<std::uint64_t> m_handed{0};  // written by the UI thread
    std::atomic<std::uint64_t> m_handled{0}; // written by the writer thread
    std::atomic<bool> m_stopping{false};
    std::thread m_thread; // last: starts once everything above exists
};

} // namespace zuvalo::journal
