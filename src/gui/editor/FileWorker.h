#pragma once

#include "gui/editor/WorkerThread.h"

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace zuvalo::gui {

// Makes something from a file (a track's outline, its onsets) on a worker thread, one file at a
// time, and hands it to the UI thread. A new file, or the worker going, cancels the one being
// made and joins its thread; a result that arrives for a cancelled file is dropped, and a file
// that cannot be read gets a null result. Made and used on the UI thread.
template <typename Result> class FileWorker {
public:
    // Makes the result; throws when it cannot. Worker thread.
    using Source = std::function<Result(const std::string& path, const std::atomic<bool>& cancel)>;
    // Takes a finished result, null when the file could not be read. UI thread.
    using Done = std::function<void(std::shared_ptr<const Result>)>;

    // `receiver`: the UI thread's object that the result is posted to; it outlives the worker.
    explicit FileWorker(QObject& receiver)
        : m_jobs(receiver) {}

    // Without a source nothing is made. Applies from the next start.
    void setSource(Source source) { m_source = std::move(source); }
    bool hasSource() const { return static_cast<bool>(m_source); }

    // Cancels the result being made, then makes `path`'s and calls `done` with it.
    void start(const std::string& path, Done done) {
        stop();
        if (!m_source) {
            return;
        }
        m_jobs.start<std::shared_ptr<const Result>>(
            [source = m_source, path](const std::atomic<bool>& cancel) {
                try {
                    return std::make_shared<const Result>(source(path, cancel));
                } catch (const std::exception&) {
                    // The editor works without it; the player reports the file.
                    return std::shared_ptr<const Result>();
                }
            },
            std::move(done));
    }

    void stop() { m_jobs.stop(); }

private:
    Source m_source;
    WorkerThread m_jobs;
};

} // namespace zuvalo::gui
