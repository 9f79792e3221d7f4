#pragma once

#include "journal/JournalFile.h"
#include "journal/TakeLog.h"
#include "journal/TakeSidecar.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace zuvalo::journal {

// One thing the recorder told the journal, in the order it happened.
struct TakeEvent {
    enum class Kind { Start, Step, End, Saved };
    Kind kind = Kind::Step;
    std::string text; // Start: the music file; Step: the step line; Saved: the step file's name
    TakeEnd end = TakeEnd::NotEnded; // End only
};

// Writes takes into the takes folder (TakeFolder.h) as their events arrive: a new step file and
// sidecar at each start, step lines appended and written out once the oldest unwritten one has
// waited `flushInterval`, everything written and synced at the end. Keeps the newest `keep`
// takes, removing older ones at each start but never one still being written. A failure never
// reaches the caller: the take is marked failed in its sidecar (when that can be written), the
// first failure is passed to `report` once, and the next take tries again. Clocks, file
// creation and the report are passed in so that tests run it by hand. One thread (the
// journal's writer thread) at a time.
class TakeWriter {
public:
    using Clock = std::chrono::steady_clock;
    using WallClock = std::function<std::chrono::system_clock::time_point()>;
    using Report = std::function<void(const std::string& message)>;

    struct Options {
        std::string folder;  // TakesFolder(); empty when there is none
        WallClock wallClock; // start times (names and sidecars)
        JournalFileOpener openFile = OpenJournalFile;
        Report report; // the first failure, in words; may be empty
        std::chrono::milliseconds flushInterval{50};
        std::size_t keep = 200;
    };

    explicit TakeWriter(Options options);
    // A take still open is written out and synced, and stays "not ended".
    ~TakeWriter();
    TakeWriter(const TakeWriter&) = delete;
    TakeWriter& operator=(const TakeWriter&) = delete;

    // Takes one event; `now` is the steady clock's time.
    void handle(TakeEvent event, Clock::time_point now);
    // Writes the buffered step lines once the oldest has waited the flush interval.
    void flushIfDue(Clock::time_point now);

    // The open take's step file, or the last one's; empty before the first start.
    const std::string& stepsPath() const { return m_stepsPath; }
    bool takeOpen() const { return m_file != nullptr; }

private:
    void start(const std::string& musicFile);
    void end(TakeEnd how);
    void saved(const std::string& fileName);
    void flush();
    void fail(const std::string& what, int error);
    void writeSidecar(bool durable);
    void prune();

    Options m_options;
    bool m_reported = false;
    bool m_folderMade = false;

    // The current (or last) take.
    bool m_haveTake = false;
    std::string m_stepsPath;
    std::string m_sidecarPath;
    TakeSidecar m_sidecar;
    std::unique_ptr<JournalFile> m_file; // open while the take runs and writes well
    std::string m_buffer;                // step lines not yet written
    Clock::time_point m_bufferedSince;
};

} // namespace zuvalo::journal
