#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zuvalo {

// A ring of stereo float frames between one writer thread and one reader thread. Neither side
// ever waits for the other: the writer adds what fits, the reader takes what is there.
class FrameRing {
public:
    explicit FrameRing(std::size_t capacityFrames)
        : m_samples(2 * capacityFrames)
        , m_capacity(capacityFrames) {}

    std::size_t capacity() const noexcept { return m_capacity; }

    // Writer side. -------------------------------------------------------------------------
    std::size_t writable() const noexcept {
        return m_capacity - static_cast<std::size_t>(m_written.load(std::memory_order_relaxed) -
                                                     m_read.load(std::memory_order_acquire));
    }
    // Appends `frames` frames (no more than writable()).
    void write(const float* in, std::size_t frames) noexcept {
        const std::uint64_t at = m_written.load(std::memory_order_relaxed);
        forPieces(at, frames, [in](float* cells, std::size_t done, std::size_t piece) {
            std::copy(in + 2 * done, in + 2 * (done + piece), cells);
        });
        m_written.store(at + frames, std::memory_order_release);
    }

    // Reader side. -------------------------------------------------------------------------
    std::size_t readable() const noexcept {
        return static_cast<std::size_t>(m_written.load(std::memory_order_acquire) -
                                        m_read.load(std::memory_order_relaxed));
    }
    // Takes up to `frames` frames into `out`; returns how many it took.
    std::size_t read(float* out, std::size_t frames) noexcept {
        const std::size_t n = std::min(frames, readable());
        const std::uint64_t at = m_read.load(std::memory_order_relaxed);
        forPieces(at, n, [out](const float* cells, std::size_t done, std::size_t piece) {
            std::copy(cells, cells + 2 * piece, out + 2 * done);
        });
        m_read.store(at + n, std::memory_order_release);
        return n;
    }

    // Empties the ring. Only while the reader keeps away from it.
    void clear() noexcept {
        m_read.store(0, std::memory_order_relaxed);
        m_written.store(0, std::memory_order_relaxed);
    }

private:
    // Calls `each(cells, done, piece)` for the ring's cells from position `at` on, `frames`
    // frames in all: at most two pieces, the ring's end and then its start.
    template <typename Each> void forPieces(std::uint64_t at, std::size_t frames, Each each) {
        std::size_t done = 0;
        while (done < frames) {
            const auto first = static_cast<std::size_t>((at + done) % m_capacity);
            const std::size_t piece = std::min(frames - done, m_capacity - first);
            each(&m_samples[2 * first], done, piece);
            done += piece;
        }
    }

    std::vector<float> m_samples;
    std::size_t m_capacity;
    std::atomic<std::uint64_t> m_written{0};
    std::atomic<std::uint64_t> m_read{0};
};

} // namespace zuvalo
