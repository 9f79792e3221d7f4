#pragma once

// The kept test plays: every judged test play written to the plays folder while it runs.
//
//   $XDG_STATE_HOME/zuvalo-stepgen/plays/      (default ~/.local/state/zuvalo-stepgen/plays/)
//     20261215-160503-123_My_Chart.tsv
//
// A file's name is the play's start time (UTC, as takes are named), '_', the chart's base name
// made safe ("play" when it has none), "~2"... for a second play in the same millisecond. Its
// text, tab-separated, LF line ends:
//
//   # zuvalo-stepgen test play
//   # started: 2026-12-15T16:05:03.123Z
//   # chart: /home/me/charts/My Chart.zvl
//   # rate: 0.75
//   # offset_ms: 12          (taken off every error; 0: none)
//   # windows: Standard
//   # window_ms: 22 45 90 135 180
//   note_ms  lane  press_ms  error_ms  judgement
//   1520     L     1534      2         Perfect    a note hit (error: press - note - offset)
//   1700     A     1871      159       Miss       a press in the Miss band keeps its figures
//   2040     X                         Miss       a note never pressed
//                  2210                Stray      a press that matched no note
//
// Rows come in the order the play judged them, each written out (to the system, not synced) as it
// is judged, so a crash loses only the last few ms of them. Should a row for a note come twice (a
// press handled after its note was reported missed), the later one holds. Notes the play never
// reached have no row.

#include "journal/JournalFile.h"
#include "journal/SpscQueue.h"
#include "play/Judge.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zuvalo::play {

// One row of a kept play.
struct PlayRow {
    std::optional<std::int32_t> noteMs;
    std::optional<int> lane; // index into kLanes; the file holds its step letter
    std::optional<std::int32_t> pressMs;
    std::optional<std::int32_t> errorMs;
    Judgement judgement = Judgement::Miss;

    friend bool operator==(const PlayRow&, const PlayRow&) = default;
};

// The row of `outcome`, a judgement of `notes` and `presses`.
PlayRow RowOf(const Outcome& outcome, const std::vector<PlayNote>& notes,
              const std::vector<PlayPress>& presses);

// What a kept play's `#` lines say.
struct PlayHeader {
    std::string chart; // the chart's file, or its name while unsaved (line ends become spaces)
    double rate = 1.0;
    std::int32_t offsetMs = 0;        // the offset taken off every error; 0 when none
    std::string windowSet;            // the window set's name
    std::array<double, 4> limitsMs{}; // its figures (real-time ms)
    double missBeyondMs = 0;
    std::string started; // "2026-12-15T16:05:03.123Z": PlayLog::start fills it in
};

// The header of a play of `chart` judged under `settings` (started left empty).
PlayHeader HeaderFor(std::string chart, const JudgeSettings& settings);

// A kept play read back.
struct PlayFile {
    PlayHeader header;
    std::vector<PlayRow> rows;
};

// The plays folder for the given environment values (either may be null), found as the takes
// folder is; empty when neither gives one.
std::string PlaysFolder(const char* xdgStateHome, const char* home);

inline constexpr std::string_view kPlayExtension = ".tsv";
inline constexpr std::string_view kPlayColumns = "note_ms\tlane\tpress_ms\terror_ms\tjudgement";

// Writes test plays into the plays folder as they run. start() (UI thread) makes the play's file
// (and the folder, private to the user), writes its `#` lines and column line, and removes the
// oldest plays beyond `keep`, never one still being written. write() (UI thread) hands a row to
// the play's own writer thread, which writes it out (to the system, not synced) within a few ms;
// the UI thread never waits on the disk during play. finish() writes what is left, syncs and
// closes. A failure throws Error with the reason: start()'s at once, a row's from the next write()
// or finish(); after it the play writes no more (later writes do nothing) until the next start().
class PlayLog {
public:
    using WallClock = std::function<std::chrono::system_clock::time_point()>;
    struct Options {
        std::string folder;  // PlaysFolder(); empty when there is none
        WallClock wallClock; // the start times (names and the started line)
        journal::JournalFileOpener openFile = journal::OpenJournalFile; // on the UI thread
        std::size_t keep = 200;
    };

    explicit PlayLog(Options options);
    // A play still open is finished (failures ignored).
    ~PlayLog();
    PlayLog(const PlayLog&) = delete;
    PlayLog& operator=(const PlayLog&) = delete;

    // Begins a play (finishing one still open, its failure ignored). Returns the file's path.
    const std::string& start(const PlayHeader& header);
    // Hands the row to the writer; does nothing when no play is open. Never waits.
    void write(const PlayRow& row);
    // Writes out every row handed over, syncs and closes the play's file; does nothing when none
    // is open.
    void finish();
    // Waits until the writer has taken every row handed over so far (tests).
    void waitWritten() const;

    bool isOpen() const { return m_open; }
    // The open play's file, or the last one's; empty before the first start.
    const std::string& path() const { return m_path; }

private:
    void run();
    // Stops the writer thread (once it has taken every row) and closes the file. Returns the
    // first failure not yet thrown (errno value), or 0.
    int close();
    [[noreturn]] void fail(int error);
    void prune();

    Options m_options;
    std::string m_path;
    bool m_open = false;
    std::uint64_t m_handed = 0; // rows handed over, UI thread only

    // Shared with the writer thread while a play is open.
    std::unique_ptr<journal::JournalFile> m_file; // the writer's while it runs
    journal::SpscQueue<std::string> m_rows;
    std::atomic<std::uint64_t> m_written{0}; // rows the writer has taken (written or dropped)
    std::atomic<int> m_error{0};             // the writer's first failure (errno value)
    std::mutex m_stopLock; // held by the writer but while it waits; m_stopping's guard
    std::condition_variable m_stopped;
    bool m_stopping = false;
    std::thread m_thread;
};
// The kept plays' file names in `folder` (no folder part), newest first. None when the folder
// does not exist; throws Error when it cannot be read.
std::vector<std::string> PlayFileNames(const std::string& folder);

// Reads a kept play. A last line cut short (no line end) is left out. Throws Error naming the
// file and line when it cannot be read or is not a kept play.
PlayFile ReadPlayFile(const std::string& path);

} // namespace zuvalo::play
