#include "gui/editor/TempoWorker.h"

#include "tempo/NoteFit.h"

#include <QMetaObject>
#include <QObject>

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
    if (cancel.load()) {
        return outcome;
    }
    const bool enoughNotes = notesMs.size() >= tempo::kMinFitNotes;
    const std::optional<tempo::NoteFit> fit =
        enoughNotes ? tempo::FitTempoToNotes(notesMs) : std::nullopt;
    outcome.choice = tempo::ChooseTempo(fromMusic, fit);
    if (outcome.choice.chosen.empty()) {
        outcome.message = "No steady beat found; the tempo map is as it was";
        if (musicPath.empty() && !enoughNotes) {
            outcome.message += " (open the music with Ctrl+M)";
        }
    } else {
        const bool notes = outcome.choice.source == tempo::TempoSource::Notes;
        outcome.message = notes ? "Tempo found from the notes" : "Tempo found in the music";
        if (fit && !notes) {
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
    stop();
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_cancel = cancel;
    m_busy = true;
    // The receiver outlives the thread (the worker joins it first), and an outcome posted to
    // the receiver after that is dropped with it. `this` is used only on the UI thread, while
    // the search is not cancelled (the worker cancels it before it goes).
    QObject* receiver = &m_receiver;
    m_thread = std::thread([this, receiver, source = m_source, musicPath, cancel,
                            notes = std::move(notesMs), done = std::move(done)] {
        TempoOutcome outcome = FindTempoOutcome(source, musicPath, notes, *cancel);
        if (cancel->load()) {
            return;
        }
        QMetaObject::invokeMethod(
            receiver,
            [this, outcome = std::move(outcome), cancel, done] {
                if (!cancel->load()) {
                    m_busy = false;
                    done(outcome);
                }
            },
            Qt::QueuedConnection);
    });
}

void TempoWorker::stop() {
    if (m_cancel) {
        m_cancel->store(true);
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_busy = false;
}

} // namespace zuvalo::gui
