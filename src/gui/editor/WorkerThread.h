#pragma once

#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace zuvalo::gui {

// Runs one job at a time on a thread of its own and hands what it makes to the UI thread. A new
// job, stop() or the worker going cancels the one running (its `cancel` turns true) and joins
// its thread; a result that arrives for a cancelled job is dropped. Made and used on the UI
// thread.
class WorkerThread {
public:
    // `receiver`: the UI thread's object that results are posted to; it outlives the worker.
    explicit WorkerThread(QObject& receiver)
        : m_receiver(receiver) {}
    ~WorkerThread() { stop(); }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Cancels the job running, then runs `work` (worker thread) and calls `deliver` (UI thread)
    // with what it returns, unless cancelled first.
    template <typename Result>
    void start(std::function<Result(const std::atomic<bool>& cancel)> work,
               std::function<void(Result)> deliver) {
        stop();
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        m_cancel = cancel;
        // The receiver outlives the thread (the worker joins it first), and a result posted to
        // the receiver after that is dropped with it.
        QObject* receiver = &m_receiver;
        m_thread =
            std::thread([receiver, cancel, work = std::move(work), deliver = std::move(deliver)] {
                Result result = work(*cancel);
                if (cancel->load()) {
                    return;
                }
                QMetaObject::invokeMethod(
                    receiver,
                    [result = std::move(result), cancel, deliver] {
                        if (!cancel->load()) {
                            deliver(result);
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
    std::thread m_thread;
    std::shared_ptr<std::atomic<bool>> m_cancel;
};

} // namespace zuvalo::gui
