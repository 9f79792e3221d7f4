/*
 * Finds the onsets of a music file once and shares the result between threads. A request builds a
 * key from the file, then under the mutex either joins the entry with that key or adds a pending
 * one. The thread that added it decodes and analyses with the mutex released, then fulfils the
 * promise the others wait on. Failed and cancelled runs are taken out of the list, so a later
 * request starts afresh.
 */
#include "analysis/OnsetCache.h"

#include "base/Error.h"

#include <chrono>
#include <filesystem>
#include <system_error>

namespace zuvalo::analysis {

// Size and write time are part of the key, so a file changed on disk misses its old entry.
OnsetCache::Key OnsetCache::keyOf(const std::string& path) {
    Key key;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    key.path = error ? path : absolute.lexically_normal().string();
    key.size = std::filesystem::file_size(path, error);
    // A failed file_size returns the largest value of its type, not 0.
    if (error) {
        key.size = 0;
    }
    const auto modified = std::filesystem::last_write_time(path, error);
    key.modified =
        error ? 0
              : std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch())
                    .count();
    return key;
}

std::shared_ptr<const MusicOnsets> OnsetCache::cached(const std::string& path) const {
    const Key key = keyOf(path);
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (const Entry& entry : m_entries) {
        // The zero wait only asks whether the result is there, so an analysis still running counts
        // as a miss and never blocks the caller.
        if (entry.key == key &&
            entry.result.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            try {
                return entry.result.get();
            } catch (const Error&) {
                return nullptr;
            }
        }
    }
    return nullptr;
}

std::shared_ptr<const MusicOnsets> OnsetCache::onsets(const std::string& path,
                                                      const std::atomic<bool>* cancel) {
    const Key key = keyOf(path);
    for (;;) {
        std::promise<std::shared_ptr<const MusicOnsets>> promise;
        std::shared_future<std::shared_ptr<const MusicOnsets>> result;
        bool mine = false;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            auto found = m_entries.begin();
            while (found != m_entries.end() && !(found->key == key)) {
                ++found;
            }
            if (found != m_entries.end()) {
                // Moving a hit to the front keeps the list in order of last request, so the entry
                // dropped below is the one unasked for longest.
                m_entries.splice(m_entries.begin(), m_entries, found);
                result = found->result;
            } else {
                result = promise.get_future().share();
                m_entries.push_front({key, result});
                if (m_entries.size() > kKeptFiles) {
                    m_entries.pop_back();
                }
                mine = true;
            }
        }
        if (mine) {
            std::shared_ptr<const MusicOnsets> made;
            try {
                const MusicSamples music = DecodeMusic(path, cancel);
                if (music.sampleRate > 0) {
                    auto found = std::make_shared<MusicOnsets>();
                    found->onsets = FindOnsets(music, {}, cancel);
                    found->durationMs = music.durationMs();
                    if (cancel == nullptr || !cancel->load()) {
                        made = std::move(found);
                    }
                }
            } catch (...) {
                forget(key);
                promise.set_exception(std::current_exception());
                throw;
            }
            if (made == nullptr) {
                // Must come before set_value: a waiter woken with null asks again at once and
                // would otherwise find this same finished entry.
                forget(key); // cancelled: nothing is kept
            }
            promise.set_value(made);
            return made;
        }
        // Someone else is finding them (or has): wait. Their cancelling is not ours, so ask again.
        std::shared_ptr<const MusicOnsets> made = result.get();
        if (made != nullptr || (cancel != nullptr && cancel->load())) {
            return made;
        }
    }
}

void OnsetCache::forget(const Key& key) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.remove_if([&](const Entry& entry) { return entry.key == key; });
}

} // namespace zuvalo::analysis
