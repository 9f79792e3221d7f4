#pragma once

#include "analysis/Onsets.h"

#include <atomic>
#include <cstdint>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zuvalo::analysis {

// What one music file shows: its onsets and its length. Shared, never changed once made.
struct MusicOnsets {
    std::vector<Onset> onsets;
    double durationMs = 0;
};

// The onsets of the music files analysed so far, each found once and shared by everyone who
// asks for the same file (the tempo finder, snapping notes to onsets, the marks beside the
// waveform). A file counts as the same while its path, size and modification time are. Every
// member may be called from any thread; the work runs on the caller's (a worker's) thread.
class OnsetCache {
public:
    // Files kept before the least recently asked for is dropped.
    static constexpr std::size_t kKeptFiles = 8;

    // The onsets of `path`, from the cache or else decoded and found now (a caller asking while
    // another finds the same file waits for that one). Throws Error when the file cannot be
    // read; returns null when `cancel` becomes true first.
    std::shared_ptr<const MusicOnsets> onsets(const std::string& path,
                                              const std::atomic<bool>* cancel = nullptr);

    // The onsets of `path` when they are already known for the file as it is now, else null.
    // Never decodes.
    std::shared_ptr<const MusicOnsets> cached(const std::string& path) const;

private:
    struct Key {
        std::string path;
        std::uintmax_t size = 0;
        std::int64_t modified = 0; // ns since the file clock's epoch
        bool operator==(const Key&) const = default;
    };
    struct Entry {
        Key key;
        std::shared_future<std::shared_ptr<const MusicOnsets>> result;
    };

    static Key keyOf(const std::string& path);
    void forget(const Key& key);

    mutable std::mutex m_mutex;
    std::list<Entry> m_entries; // most recently asked for first
};

} // namespace zuvalo::analysis
