#include "media/DecodeAhead.h"

#include "base/Error.h"

#include <algorithm>

namespace zuvalo {

namespace {
// Frames decoded at a time: small enough that a restart is picked up quickly.
constexpr std::size_t kPieceFrames = 1024;
// How often the decoding thread looks for room in the ring when nobody wakes it.
constexpr std::chrono::milliseconds kTopUpEvery{10};
} // namespace

DecodeAhead::DecodeAhead(Decoder& decoder, std::int64_t lengthFrames, std::size_t capacityFrames)
    : m_decoder(decoder)
    , m_length(lengthFrames)
    , m_ring(std::max(capacityFrames, kPieceFrames))
    , m_decoded(kPieceFrames * static_cast<std::size_t>(std::max(1, decoder.channels())))
    , m_stereo(2 * kPieceFrames)
    , m_next(lengthFrames)
    , m_end(lengthFrames) { // nothing to decode until the thread takes up its first start
    // Most plays start at the beginning: decoding it starts at once.
    post(0);
    m_thread = std::thread([this] { run(); });
}

DecodeAhead::~DecodeAhead() {
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

bool DecodeAhead::restart(std::int64_t frame, std::size_t prefill, std::chrono::milliseconds limit,
                          const PlaySpeed& speed) {
    std::unique_lock lock(m_mutex);
    const bool sameSpeed =
        speed.slowed() == m_restartSpeed.slowed() &&
        (!speed.slowed() || (speed.num == m_restartSpeed.num && speed.den == m_restartSpeed.den &&
                             speed.stretcher == m_restartSpeed.stretcher));
    m_restartSpeed = speed;
    if (frame != m_restartFrame || !sameSpeed || m_taken.load(std::memory_order_relaxed)) {
        post(frame);
    }
    // Otherwise the ring already holds (or is getting) this start, untouched.
    const std::uint64_t generation = m_generation;
    lock.unlock();
    m_wake.notify_all();
    lock.lock();
    return m_decodes.wait_for(lock, limit, [&] { return readyFor(generation, prefill); });
}

// Under m_mutex: asks the decoding thread to go on from `frame`.
void DecodeAhead::post(std::int64_t frame) {
    ++m_generation;
    m_restartPending = true;
    m_restartFrame = frame;
    m_taken.store(false, std::memory_order_relaxed);
    m_expected.store(m_generation, std::memory_order_relaxed);
}

bool DecodeAhead::waitFull(std::chrono::milliseconds limit) {
    std::unique_lock lock(m_mutex);
    m_wake.notify_all();
    return m_decodes.wait_for(lock, limit,
                              [&] { return readyFor(m_generation, m_ring.capacity()); });
}

// Under m_mutex.
bool DecodeAhead::readyFor(std::uint64_t generation, std::size_t frames) const {
    if (m_begun != generation || m_restartPending) {
        return false;
    }
    return m_next >= m_end || full() || m_ring.capacity() - m_ring.writable() >= frames;
}

// The ring has no room for another piece.
bool DecodeAhead::full() const noexcept {
    return m_ring.writable() < kPieceFrames;
}

std::size_t DecodeAhead::take(float* out, std::size_t frames) noexcept {
    if (m_published.load(std::memory_order_acquire) != m_expected.load(std::memory_order_relaxed)) {
        return 0; // the ring still holds an earlier start
    }
    const std::size_t got = m_ring.read(out, frames);
    if (got > 0) {
        m_taken.store(true, std::memory_order_relaxed);
    }
    return got;
}

void DecodeAhead::run() {
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        if (m_restartPending) {
            m_restartPending = false;
            const std::int64_t frame = m_restartFrame;
            const PlaySpeed speed = m_restartSpeed;
            const std::uint64_t generation = m_generation;
            lock.unlock();
            const std::int64_t next = begin(frame, generation, speed);
            const std::int64_t end =
                m_stage != nullptr ? m_stage->map().firstOutputFor(m_length) : m_length;
            lock.lock();
            m_next = next;
            m_end = end;
            m_begun = generation;
            m_decodes.notify_all();
            continue;
        }
        if (m_next >= m_end || full()) {
            m_wake.wait_for(lock, kTopUpEvery);
            continue;
        }
        lock.unlock();
        const std::size_t added = decodeSome();
        lock.lock();
        m_next += static_cast<std::int64_t>(added);
        m_decodes.notify_all();
    }
}

// On the decoding thread; returns the frame it goes on from. The reader has stopped or ignores
// the ring until the new generation is published, so the ring may be emptied here.
std::int64_t DecodeAhead::begin(std::int64_t frame, std::uint64_t generation,
                                const PlaySpeed& speed) {
    m_silent = false;
    m_stage.reset();
    frame = std::clamp<std::int64_t>(frame, 0, m_length);
    try {
        if (speed.slowed()) {
            m_stage = std::make_unique<StretchStage>(m_decoder, *speed.stretcher);
            m_stage->start(frame, speed.num, speed.den);
        } else {
            m_decoder.seek(frame);
        }
    } catch (const Error&) {
        // The track plays on as silence; playback failures are not reported.
        m_silent = true;
    }
    m_ring.clear();
    m_published.store(generation, std::memory_order_release);
    return m_stage != nullptr ? 0 : frame;
}

// On the decoding thread: one piece into the ring; returns its frames.
std::size_t DecodeAhead::decodeSome() {
    const std::size_t frames =
        std::min({kPieceFrames, m_ring.writable(), static_cast<std::size_t>(m_end - m_next)});
    if (m_stage != nullptr) {
        const std::size_t made = m_silent ? 0 : m_stage->produce(m_stereo.data(), frames);
        std::fill(m_stereo.begin() + static_cast<std::ptrdiff_t>(2 * made),
                  m_stereo.begin() + static_cast<std::ptrdiff_t>(2 * frames), 0.0F);
        m_ring.write(m_stereo.data(), frames);
        return frames;
    }
    const std::size_t got = m_silent ? 0 : m_decoder.read(m_decoded.data(), frames);
    const auto channels = static_cast<std::size_t>(m_decoder.channels());
    for (std::size_t i = 0; i < got; ++i) {
        const float* frame = m_decoded.data() + i * channels;
        m_stereo[2 * i] = frame[0];
        m_stereo[2 * i + 1] = channels > 1 ? frame[1] : frame[0];
    }
    std::fill(m_stereo.begin() + static_cast<std::ptrdiff_t>(2 * got),
              m_stereo.begin() + static_cast<std::ptrdiff_t>(2 * frames), 0.0F);
    m_ring.write(m_stereo.data(), frames);
    return frames;
}

} // namespace zuvalo
