#pragma once

// Writes a test's samples as a WAV file (32-bit float, one channel).
#include <sndfile.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace zuvalo::fakes {

inline void WriteWave(const std::string& path, const std::vector<float>& mono, int rate) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        throw std::runtime_error("cannot write " + path);
    }
    sf_write_float(file, mono.data(), static_cast<sf_count_t>(mono.size()));
    sf_close(file);
}

} // namespace zuvalo::fakes
