#pragma once

#include "gui/editor/WorkerThread.h"
#include "tempo/TempoChoice.h"
#include "tempo/TempoMap.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zuvalo::gui {

// What a search for the tempo came to: the map chosen and its alternatives (nothing chosen: no
// steady beat found), and a line for the status line.
struct TempoOutcome {
    tempo::TempoChoice choice;
    std::string message;
};

// The tempo maps a music file shows, best first (none: no steady beat). Throws Error when the
// file cannot be read. Worker thread; returns early (anything) once `cancel` is true.
using TempoCandidates = std::function<std::vector<std::vector<tempo::TempoSegment>>(
    const std::string& path, const std::atomic<bool>& cancel)>;

// The worker's whole search: the music's candidates (`musicPath` empty: none) and the fit from
// the notes (ms, any order; used with kMinFitNotes or more), chosen between by ChooseTempo. A
// music file that cannot be read leaves the notes alone to decide, and the message says why.
// Any thread.
TempoOutcome FindTempoOutcome(const TempoCandidates& candidates, const std::string& musicPath,
                              const std::vector<std::int32_t>& notesMs,
                              const std::atomic<bool>& cancel);

// Finds a chart's tempo on a worker thread, one search at a time, and hands the outcome to the
// UI thread. A new search, stop() or the worker going cancels the one running and joins its
// thread; an outcome that arrives for a cancelled search is dropped. Made and used on the UI
// thread.
class TempoWorker {
public:
    using Done = std::function<void(const TempoOutcome&)>;

    // `receiver`: the UI thread's object that the outcome is posted to; it outlives the worker.
    explicit TempoWorker(QObject& receiver)
        : m_jobs(receiver) {}

    // Where the music's candidates come from (the onset cache and the tempo finder in the
    // program); without one only the notes count.
    void setSource(TempoCandidates source) { m_source = std::move(source); }
    void start(const std::string& musicPath, std::vector<std::int32_t> notesMs, Done done);
    void stop();
    // A search started and its outcome not handed over yet.
    bool busy() const { return m_busy; }

private:
    TempoCandidates m_source;
    bool m_busy = false;
    WorkerThread m_jobs; // last: it goes first, cancelling a search that would set m_busy
};

} // namespace zuvalo::gui
