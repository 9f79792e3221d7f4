#pragma once

#include "media/Waveform.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class QObject;

namespace zuvalo::gui {

// Makes a track's outline on a worker thread, one track at a time, and hands it to the UI
// thread. A new track, or the worker going, cancels the one being made and joins its thread; an
// outline that arrives for a cancelled track is dropped. Made and used on the UI thread.
class WaveformWorker {
public:
    // Makes the outline (ComputeWaveform in the program); throws when it cannot. Worker thread.
    using Source =
        std::function<Waveform(const std::string& path, const std::atomic<bool>& cancel)>;
    // Takes a finished outline. UI thread.
    using Done = std::function<void(std::shared_ptr<const Waveform>)>;

    // `receiver`: the UI thread's object that the result is posted to; it outlives the worker.
    explicit WaveformWorker(QObject& receiver)
        : m_receiver(receiver) {}
    ~WaveformWorker() { stop(); }
    WaveformWorker(const WaveformWorker&) = delete;
    WaveformWorker& operator=(const WaveformWorker&) = delete;

    // Without a source nothing is made. Applies from the next start.
    void setSource(Source source) { m_source = std::move(source); }
    // Cancels the outline being made, then makes `path`'s and calls `done` with it. A track that
    // cannot be read gets no outline (the player reports the file).
    void start(const std::string& path, Done done);
    void stop();

private:
    QObject& m_receiver;
    Source m_source;
    std::thread m_thread;
    std::shared_ptr<std::atomic<bool>> m_cancel;
};

} // namespace zuvalo::gui
