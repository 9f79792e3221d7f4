#include "media/Waveform.h"

#include "base/Error.h"
#include "media/Decoder.h"
#include "media/SongParts.h"

#include <algorithm>
#include <array>
#include <exception>
#include <limits>
#include <memory>
#include <thread>

namespace zuvalo {

namespace {
// Frames decoded at a time; the cancel flag is looked at once per block.
constexpr std::size_t kBlockFrames = 8192;

// The first frame whose position, in whole ms rounded down, reads `ms` (as FrameForMs).
std::int64_t FirstFrameOfMs(std::int64_t ms, int rate) {
    return (ms * rate + 999) / 1000;
}

// The buckets [first, end) of the outline, as one decoder makes them.
struct Part {
    std::int64_t firstBucket = 0;
    std::int64_t endBucket = 0;
    std::vector<float> low;
    std::vector<float> high;
    bool complete = false; // every frame of the part was decoded
};

// Folds the mix-down of frame `i` of `samples` (`channels` per frame) into `low` and `high`.
template <std::size_t Channels>
inline void FoldFrame(const float* samples, std::size_t i, std::size_t channels, float& low,
                      float& high) {
    float mixed = 0;
    if constexpr (Channels == 1) {
        mixed = samples[i];
    } else if constexpr (Channels == 2) {
        mixed = (samples[2 * i] + samples[2 * i + 1]) * 0.5F;
    } else {
        for (std::size_t c = 0; c < channels; ++c) {
            mixed += samples[i * channels + c];
        }
        mixed /= static_cast<float>(channels);
    }
    low = mixed < low ? mixed : low;
    high = mixed > high ? mixed : high;
}

// The lowest and highest of `frames` frames mixed down, folded into `low` and `high`: in eight
// lanes, so the comparisons do not wait on each other and vectorise.
template <std::size_t Channels>
void FoldFrames(const float* samples, std::size_t frames, std::size_t channels, float& low,
                float& high) {
    constexpr std::size_t kLanes = 8;
    std::array<float, kLanes> lows;
    std::array<float, kLanes> highs;
    lows.fill(low);
    highs.fill(high);
    std::size_t i = 0;
    for (; i + kLanes <= frames; i += kLanes) {
        for (std::size_t lane = 0; lane < kLanes; ++lane) {
            FoldFrame<Channels>(samples, i + lane, channels, lows[lane], highs[lane]);
        }
    }
    for (; i < frames; ++i) {
        FoldFrame<Channels>(samples, i, channels, lows[0], highs[0]);
    }
    low = *std::min_element(lows.begin(), lows.end());
    high = *std::max_element(highs.begin(), highs.end());
}

void Fold(const float* samples, std::size_t frames, std::size_t channels, float& low, float& high) {
    if (channels == 1) {
        FoldFrames<1>(samples, frames, channels, low, high);
    } else if (channels == 2) {
        FoldFrames<2>(samples, frames, channels, low, high);
    } else {
        FoldFrames<0>(samples, frames, channels, low, high);
    }
}

// Decodes the part's frames and summarises them; stops early when cancelled or when the decoder
// gives out.
void Outline(Decoder& decoder, std::int32_t msPerBucket, std::int64_t length, Part& part,
             const std::atomic<bool>& cancel) {
    const int rate = decoder.sampleRate();
    const auto channels = static_cast<std::size_t>(decoder.channels());
    const std::int64_t start = FirstFrameOfMs(part.firstBucket * msPerBucket, rate);
    const std::int64_t end = std::min(FirstFrameOfMs(part.endBucket * msPerBucket, rate), length);
    if (start > 0) {
        decoder.seek(start);
    }
    part.low.reserve(static_cast<std::size_t>(part.endBucket - part.firstBucket));
    part.high.reserve(part.low.capacity());
    std::vector<float> block(kBlockFrames * channels);
    std::int64_t frame = start;
    std::int64_t bucketEnd = FirstFrameOfMs((part.firstBucket + 1) * msPerBucket, rate);
    float low = std::numeric_limits<float>::max();
    float high = std::numeric_limits<float>::lowest();
    while (frame < end && !cancel.load(std::memory_order_relaxed)) {
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(end - frame, static_cast<std::int64_t>(kBlockFrames)));
        const std::size_t got = decoder.read(block.data(), want);
        if (got == 0) {
            break; // a damaged file: the outline ends where the music does
        }
        std::size_t done = 0;
        while (done < got) {
            if (frame == bucketEnd) {
                part.low.push_back(std::clamp(low, -1.0F, 1.0F));
                part.high.push_back(std::clamp(high, -1.0F, 1.0F));
                low = std::numeric_limits<float>::max();
                high = std::numeric_limits<float>::lowest();
                bucketEnd = FirstFrameOfMs(
                    (part.firstBucket + static_cast<std::int64_t>(part.low.size()) + 1) *
                        msPerBucket,
                    rate);
            }
            const auto span = static_cast<std::size_t>(
                std::min<std::int64_t>(static_cast<std::int64_t>(got - done), bucketEnd - frame));
            Fold(block.data() + done * channels, span, channels, low, high);
            done += span;
            frame += static_cast<std::int64_t>(span);
        }
    }
    if (high >= low) {
        part.low.push_back(std::clamp(low, -1.0F, 1.0F)); // the last, however few frames it has
        part.high.push_back(std::clamp(high, -1.0F, 1.0F));
    }
    part.complete = frame >= end;
}
} // namespace

Waveform ComputeWaveform(const std::string& path, std::int32_t msPerBucket,
                         const std::atomic<bool>& cancel) {
    if (msPerBucket < 1) {
        throw Error("A waveform needs at least 1 ms per bucket");
    }
    const std::unique_ptr<Decoder> decoder = OpenDecoder(path);
    const int rate = decoder->sampleRate();
    const std::int64_t length = decoder->lengthFrames();

    // Bucket b holds the frames whose position reads b * msPerBucket up to the next bucket's, so
    // a bucket lines up with the notes drawn at the same milliseconds.
    const std::int64_t lengthMs = (length * 1000 + rate - 1) / rate;
    const std::int64_t buckets = (lengthMs + msPerBucket - 1) / msPerBucket;
    const unsigned parts = SongPartCount(length, rate);
    std::vector<Part> outline(parts);
    for (unsigned k = 0; k < parts; ++k) {
        outline[k].firstBucket = buckets * k / parts;
        outline[k].endBucket = buckets * (k + 1) / parts;
    }

    // The later parts on threads of their own, each with its own decoder; one that cannot open or
    // seek ends the outline where it starts.
    RunSongParts(parts, [&](unsigned k) {
        if (k == 0) {
            Outline(*decoder, msPerBucket, length, outline[0], cancel);
            return;
        }
        try {
            const std::unique_ptr<Decoder> own = OpenDecoder(path);
            Outline(*own, msPerBucket, length, outline[k], cancel);
        } catch (const std::exception&) {
            outline[k].complete = false;
        }
    });

    // The parts in order, up to the first that did not finish.
    Waveform waveform;
    waveform.msPerBucket = msPerBucket;
    waveform.low.reserve(static_cast<std::size_t>(buckets));
    waveform.high.reserve(static_cast<std::size_t>(buckets));
    for (const Part& part : outline) {
        waveform.low.insert(waveform.low.end(), part.low.begin(), part.low.end());
        waveform.high.insert(waveform.high.end(), part.high.begin(), part.high.end());
        if (!part.complete) {
            break;
        }
    }
    return waveform;
}

} // namespace zuvalo
