#include "journal/TakeJournal.h"

namespace zuvalo::journal {

TakeJournal::TakeJournal(TakeWriter::Options options, std::chrono::milliseconds pumpPeriod)
    : m_writer(std::move(options))
    , m_pumpPeriod(pumpPeriod)
    , m_thread([this] { run(); }) {}

TakeJournal::~TakeJournal() {
    m_stopping.store(true, std::memory_order_release);
    m_thread.join();
}

void TakeJournal::takeStarted(std::string_view musicFile) {
    hand({TakeEvent::Kind::Start, std::string(musicFile), TakeEnd::NotEnded});
}

void TakeJournal::stepAdded(std::string_view stepLine) {
    hand({TakeEvent::Kind::Step, std::string(stepLine), TakeEnd::NotEnded});
}

void TakeJournal::takeEnded(TakeEnd how) {
    hand({TakeEvent::Kind::End, {}, how});
}

void TakeJournal::takeSaved(std::string_view fileName) {
    hand({TakeEvent::Kind::Saved, std::string(fileName), TakeEnd::NotEnded});
}

void TakeJournal::hand(TakeEvent event) {
    try {
        m_queue.push(std::move(event));
        m_handed.fetch_add(1, std::memory_order_release);
    } catch (...) {
        // Out of memory: the take's journal misses this event; the recording goes on.
    }
}

void TakeJournal::waitHandled() const {
    const std::uint64_t handed = m_handed.load(std::memory_order_acquire);
    while (m_handled.load(std::memory_order_acquire) < handed) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void TakeJournal::run() {
    for (;;) {
        // Read before draining, so that nothing handed over before the stop is left behind.
        const bool stopping = m_stopping.load(std::memory_order_acquire);
        while (auto event = m_queue.pop()) {
            m_writer.handle(std::move(*event), TakeWriter::Clock::now());
            m_handled.fetch_add(1, std::memory_order_release);
        }
        m_writer.flushIfDue(TakeWriter::Clock::now());
        if (stopping) {
            return; // the writer's destructor writes out an open take
        }
        std::this_thread::sleep_for(m_pumpPeriod);
    }
}

} // namespace zuvalo::journal
