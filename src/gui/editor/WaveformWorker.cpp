#include "gui/editor/WaveformWorker.h"

#include <QMetaObject>
#include <QObject>

#include <optional>

namespace zuvalo::gui {

void WaveformWorker::start(const std::string& path, Done done) {
    stop();
    if (!m_source) {
        return;
    }
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_cancel = cancel;
    // The receiver outlives the thread (the worker joins it first), and a result posted to the
    // receiver after that is dropped with it.
    QObject* receiver = &m_receiver;
    m_thread = std::thread([receiver, source = m_source, path, cancel, done = std::move(done)] {
        std::optional<Waveform> wave;
        try {
            wave = source(path, *cancel);
        } catch (const std::exception&) {
            wave.reset(); // the editor works without a waveform; the player reports the file
        }
        if (!wave || cancel->load()) {
            return;
        }
        auto shared = std::make_shared<const Waveform>(std::move(*wave));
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

void WaveformWorker::stop() {
    if (m_cancel) {
        m_cancel->store(true);
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

} // namespace zuvalo::gui
