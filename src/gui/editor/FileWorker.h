#pragma once

#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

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
        : m_receiver(receiver) {}
    ~FileWorker() { stop(); }
    FileWorker(const FileWorker&) = delete;
    FileWorker& operator=(const FileWorker&) = delete;

    // Without a source nothing is made. Applies from the next start.
    void setSource(Source source) { m_source = std::move(source); }
    bool hasSource() const { return static_cast<bool>(m_source); }

    // Cancels the result being made, then makes `path`'s and calls `done` with it.
    void start(const std::string& path, Done done) {
        stop();
        if (!m_source) {
            return;
        }
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        m_cancel = cancel;
        // The receiver outlives the thread (the worker joins it first), and a result posted to
        // the receiver after that is dropped with it.
        QObject* receiver = &m_receiver;
        m_thread = std::thread([receiver, source = m_source, path, cancel, done = std::move(done)] {
            std::shared_ptr<const Result> shared;
            try {
                shared = std::make_shared<const Result>(source(path, *cancel));
            } catch (const std::exception&) {
                shared.reset(); // the editor works without it; the player reports the file
            }
            if (cancel->load()) {
                return;
            }
            QMetaObject::invokeMethod(
                receiver,
                [shared, cancel, done] {
                    if (!cancel->load()) {
                        done(shared);
                    }
                },
                Qt::QueuedConnection);
        });
    }

    void stop() {
        if (m_cancel) {
            m_cancel->store(true);
        }
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

private:
    QObject& m_receiver;
    Source m_source;
    std::thread m_thread;
    std::shared_ptr<std::atomic<bool>> m_cancel;
};

} // namespace zuvalo::gui
