#include "analysis/MusicSamples.h"

#include "media/Decoder.h"
#include "media/SongParts.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <thread>

namespace zuvalo::analysis {

namespace {
// Frames decoded at a time; the cancel flag is looked at once per block.
constexpr std::size_t kBlockFrames = 16384;

// Frames [first, end) of the song, mixed down into `mono` at the same positions.
struct Part {
    std::int64_t first = 0;
    std::int64_t end = 0;
    std::int64_t decodedEnd = 0; // where decoding stopped: `end` unless the file gave out
};

// Asks for the memory of a whole song (100 MB for ten minutes) to be given in 2 MB pages: filling
// it then takes a few hundred page faults instead of some 26 000, which on a virtual machine cost
// more than decoding the song. Only advice: nothing changes where it is not taken.
void AdviseHugePages(void* data, std::size_t bytes) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20U;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
    if (last > first) {
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
}

bool Cancelled(const std::atomic<bool>* cancel) {
    return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

void DecodePart(Decoder& decoder, Part& part, float* mono, const std::atomic<bool>* cancel) {
    const auto channels = static_cast<std::size_t>(decoder.channels());
    if (part.first > 0) {
        decoder.seek(part.first);
    }
    std::vector<float> block(kBlockFrames * channels);
    std::int64_t frame = part.first;
    while (frame < part.end && !Cancelled(cancel)) {
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(part.end - frame, static_cast<std::int64_t>(kBlockFrames)));
        const std::size_t got = decoder.read(block.data(), want);
        if (got == 0) {
            break; // a damaged file: the song ends where the music does
        }
        float* out = mono + frame;
        if (channels == 1) {
            std::copy_n(block.data(), got, out);
        } else if (channels == 2) {
            for (std::size_t i = 0; i < got; ++i) {
                out[i] = (block[2 * i] + block[2 * i + 1]) * 0.5F;
            }
        } else {
            const float scale = 1.0F / static_cast<float>(channels);
            for (std::size_t i = 0; i < got; ++i) {
                float sum = 0;
                for (std::size_t c = 0; c < channels; ++c) {
                    sum += block[i * channels + c];
                }
                out[i] = sum * scale;
            }
        }
        frame += static_cast<std::int64_t>(got);
    }
    part.decodedEnd = frame;
}
} // namespace

MusicSamples DecodeMusic(const std::string& path, const std::atomic<bool>* cancel) {
    const std::unique_ptr<Decoder> decoder = OpenDecoder(path);
    const std::int64_t length = decoder->lengthFrames();
    const int rate = decoder->sampleRate();
    const unsigned parts = SongPartCount(length, rate);
    std::vector<Part> song(parts);
    for (unsigned k = 0; k < parts; ++k) {
        song[k].first = length * k / parts;
        song[k].end = length * (k + 1) / parts;
    }
    MusicSamples music;
    music.sampleRate = rate;
    music.mono.reserve(static_cast<std::size_t>(length));
    AdviseHugePages(music.mono.data(), music.mono.capacity() * sizeof(float));
    music.mono.resize(static_cast<std::size_t>(length));

    // The later parts on threads of their own; one that cannot open or seek ends the song where
    // it starts.
    RunSongParts(parts, [&](unsigned k) {
        if (k == 0) {
            DecodePart(*decoder, song[0], music.mono.data(), cancel);
            return;
        }
        try {
            const std::unique_ptr<Decoder> own = OpenDecoder(path);
            DecodePart(*own, song[k], music.mono.data(), cancel);
        } catch (const std::exception&) {
            song[k].decodedEnd = song[k].first;
        }
    });
    if (Cancelled(cancel)) {
        return {};
    }
    // The parts in order, up to the first that did not finish.
    for (const Part& part : song) {
        if (part.decodedEnd < part.end) {
            music.mono.resize(static_cast<std::size_t>(part.decodedEnd));
            break;
        }
    }
    return music;
}

} // namespace zuvalo::analysis
