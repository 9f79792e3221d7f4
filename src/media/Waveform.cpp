#include "media/Waveform.h"

#include "base/Error.h"
#include "media/Decoder.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace zuvalo {

namespace {
// Frames decoded at a time; the cancel flag is looked at once per block.
constexpr std::size_t kBlockFrames = 8192;

// The first frame whose position, in whole ms rounded down, reads `ms` (as FrameForMs).
std::int64_t FirstFrameOfMs(std::int64_t ms, int rate) {
    return (ms * rate + 999) / 1000;
}
} // namespace

Waveform ComputeWaveform(const std::string& path, std::int32_t msPerBucket,
                         const std::atomic<bool>& cancel) {
    if (msPerBucket < 1) {
        throw Error("A waveform needs at least 1 ms per bucket");
    }
    const std::unique_ptr<Decoder> decoder = openDecoder(path);
    const int rate = decoder->sampleRate();
    const auto channels = static_cast<std::size_t>(decoder->channels());
    const std::int64_t length = decoder->lengthFrames();

    // Bucket b holds the frames whose position reads b * msPerBucket up to the next bucket's, so
    // a bucket lines up with the notes drawn at the same milliseconds.
    const std::int64_t lengthMs = (length * 1000 + rate - 1) / rate;
    const std::int64_t buckets = (lengthMs + msPerBucket - 1) / msPerBucket;
    Waveform waveform;
    waveform.msPerBucket = msPerBucket;
    waveform.low.reserve(static_cast<std::size_t>(buckets));
    waveform.high.reserve(static_cast<std::size_t>(buckets));

    std::vector<float> block(kBlockFrames * channels);
    const float scale = 1.0F / static_cast<float>(channels);
    std::int64_t frame = 0;
    std::int64_t bucketEnd = FirstFrameOfMs(msPerBucket, rate);
    float low = std::numeric_limits<float>::max();
    float high = std::numeric_limits<float>::lowest();
    const auto closeBucket = [&] {
        waveform.low.push_back(std::clamp(low, -1.0F, 1.0F));
        waveform.high.push_back(std::clamp(high, -1.0F, 1.0F));
        low = std::numeric_limits<float>::max();
        high = std::numeric_limits<float>::lowest();
        bucketEnd =
            FirstFrameOfMs(static_cast<std::int64_t>(waveform.low.size() + 1) * msPerBucket, rate);
    };
    while (frame < length && !cancel.load(std::memory_order_relaxed)) {
        const std::size_t got = decoder->read(block.data(), kBlockFrames);
        if (got == 0) {
            break; // a damaged file: the outline ends where the music does
        }
        for (std::size_t i = 0; i < got; ++i, ++frame) {
            if (frame == bucketEnd) {
                closeBucket();
            }
            const float* samples = block.data() + i * channels;
            float sum = 0;
            for (std::size_t c = 0; c < channels; ++c) {
                sum += samples[c];
            }
            const float mixed = sum * scale;
            low = std::min(low, mixed);
            high = std::max(high, mixed);
        }
    }
    if (high >= low) {
        closeBucket(); // the last bucket, however few frames it has
    }
    return waveform;
}

} // namespace zuvalo
