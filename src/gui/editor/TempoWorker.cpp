/*
 * Finds a tempo from the music's candidates and the chart's notes, and words the result for the
 * status line. FindTempoOutcome works from its arguments alone, so the job on the worker thread
 * touches no member of TempoWorker. start hands it copies of the source and path and the notes
 * moved in; the second lambda, which does use members, runs on the UI thread.
 */
#include "gui/editor/TempoWorker.h"

#include "editor/CommandKeys.h"
#include "tempo/NoteFit.h"

namespace zuvalo::gui {

TempoOutcome FindTempoOutcome(const TempoCandidates& candidates, const std::string& musicPath,
                              const std::vector<std::int32_t>& notesMs,
                              const std::atomic<bool>& cancel) {
    TempoOutcome outcome;
    std::vector<std::vector<tempo::TempoSegment>> fromMusic;
    std::string unread;
    if (candidates && !musicPath.empty()) {
        try {
            fromMusic = candidates(musicPath, cancel);
        } catch (const std::exception& error) {
            unread = error.what();
        }
    }
    // The source may return anything once cancelled, so its candidates are not looked at and an
    // empty outcome goes back.
    if (cancel.load()) {
        return outcome;
    }
    const bool enoughNotes = notesMs.size() >= tempo::kMinFitNotes;
    outcome.choice = tempo::ChooseTempoForChart(fromMusic, notesMs);
    if (outcome.choice.chosen.empty()) {
        outcome.message = "No steady beat found; the tempo map is as it was";
        if (musicPath.empty() && !enoughNotes) {
            outcome.message +=
                " (open the music with " + std::string(editor::KeyOf("file.openMusic")) + ")";
        }
    } else {
        const bool notes = outcome.choice.source == tempo::TempoSource::Notes;
        outcome.message = notes ? "Tempo found from the notes" : "Tempo found in the music";
        if (outcome.choice.notesFit && !notes) {
            outcome.message += " (the notes agree)";
        }
    }
    if (!unread.empty()) {
        outcome.message += "; the music could not be read: " + unread;
    }
    return outcome;
}

void TempoWorker::start(const std::string& musicPath, std::vector<std::int32_t> notesMs,
                        Done done) {
    // Comes before m_busy is set, because stop clears that flag.
    stop();
    m_busy = true;
    // `this` is used only on the UI thread, while the search is not cancelled (the worker
    // cancels it before it goes).
    m_jobs.start<TempoOutcome>(
        [source = m_source, musicPath,
         notes = std::move(notesMs)](const std::atomic<bool>& cancel) {
            return FindTempoOutcome(source, musicPath, notes, cancel);
        },
        [this, done = std::move(done)](const TempoOutcome& outcome) {
            // Cleared before the callback, so busy() is already false while done runs.
            m_busy = false;
            done(outcome);
        });
}

void TempoWorker::stop() {
    m_jobs.stop();
    // A cancelled search never reaches the lambda that clears the flag, so it is cleared here.
    m_busy = false;
}

} // namespace zuvalo::gui
