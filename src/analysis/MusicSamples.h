#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace zuvalo::analysis {

// A whole song mixed down to one channel, at the file's own rate (frames a second).
struct MusicSamples {
    std::vector<float> mono;
    int sampleRate = 0;

    double durationMs() const {
        return sampleRate > 0 ? static_cast<double>(mono.size()) * 1000.0 / sampleRate : 0.0;
    }
};

// Decodes the whole music file at `path` (any kind the player opens: wav, mp3, ogg, opus, flac,
// midi) with no sound output. Long files are decoded in parts side by side. Runs on any thread
// (meant for a worker). Throws Error with a message naming the file when it cannot be read;
// returns an empty MusicSamples (no samples, rate 0) when `cancel` becomes true.
MusicSamples DecodeMusic(const std::string& path, const std::atomic<bool>* cancel = nullptr);

} // namespace zuvalo::analysis
