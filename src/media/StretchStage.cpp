/*
 * Pulls song frames from the decoder, turns them into stereo and passes them through the
 * stretcher, handing out the stretched frames. start() sets the map and the output length, then
 * feeds the pad, which leaves the decoder at the cursor; from there feedBlock() reads straight on
 * without seeking. produce() takes what the stretcher has ready and feeds another block when it
 * has nothing. Before the first start() the output length is 0, so produce() returns nothing.
 */
#include "media/StretchStage.h"

#include <algorithm>

namespace zuvalo {

StretchStage::StretchStage(Decoder& decoder, Stretcher& stretcher)
    : m_decoder(decoder)
    , m_stretcher(stretcher) {}

void StretchStage::start(std::int64_t cursor, std::int64_t num, std::int64_t den) {
    m_map = SongFrameMap{cursor, num, den};
    m_stretcher.start(num, den);
    const auto pad = static_cast<std::int64_t>(m_stretcher.startPad());
    m_toDrop = m_stretcher.startDelay();
    const std::int64_t length = m_decoder.lengthFrames();
    // The first output frame at or past the song's end is also the number of frames before it.
    // From cursor 0 at 3/4, a song of 10 frames gives ceil(40 / 3) = 14. A cursor beyond the end
    // gives a negative number, raised to 0.
    m_outputEnd = std::max<std::int64_t>(0, m_map.firstOutputFor(length));
    m_produced = 0;

    // The pad: silence before the song's start, then the song up to the cursor.
    const std::int64_t from = cursor - pad;
    // With cursor 100 and a pad of 240, from is -140: 140 silent frames, then song frames 0 to 99.
    const auto silent = static_cast<std::size_t>(std::clamp<std::int64_t>(-from, 0, pad));
    // At least one frame, because readStereo() takes its piece size from m_decoded and would never
    // finish with an empty buffer.
    const auto pieces = std::max<std::size_t>(static_cast<std::size_t>(pad), 1);
    m_stereo.assign(2 * std::max(pieces, m_stretcher.framesWanted()), 0.0F);
    m_decoded.assign(m_stereo.size() / 2 * static_cast<std::size_t>(m_decoder.channels()), 0.0F);
    m_dropped.assign(2 * 1024, 0.0F);
    m_decoder.seek(std::max<std::int64_t>(0, from));
    const std::size_t read =
        readStereo(m_stereo.data() + 2 * silent, static_cast<std::size_t>(pad) - silent);
    std::fill(m_stereo.begin() + static_cast<std::ptrdiff_t>(2 * (silent + read)),
              m_stereo.begin() + 2 * pad, 0.0F);
    std::fill(m_stereo.begin(), m_stereo.begin() + static_cast<std::ptrdiff_t>(2 * silent), 0.0F);
    if (pad > 0) {
        m_stretcher.feed(m_stereo.data(), static_cast<std::size_t>(pad));
    }
}

std::size_t StretchStage::produce(float* out, std::size_t frames) {
    // Capping the request at the frames left stops the silence fed after the song from lengthening
    // the play.
    frames = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(frames), m_outputEnd - m_produced));
    std::size_t done = 0;
    while (done < frames) {
        // The start delay goes first, over several calls if need be, and does not count towards
        // done or m_produced.
        if (m_toDrop > 0) {
            const std::size_t dropped =
                m_stretcher.take(m_dropped.data(), std::min(m_toDrop, m_dropped.size() / 2));
            m_toDrop -= dropped;
            if (dropped == 0) {
                feedBlock();
            }
            continue;
        }
        const std::size_t got = m_stretcher.take(out + 2 * done, frames - done);
        done += got;
        if (got == 0) {
            feedBlock();
        }
    }
    m_produced += static_cast<std::int64_t>(done);
    return done;
}

// One block of song frames into the stretcher; silence past the song's end lets it give out the
// last of the song.
void StretchStage::feedBlock() {
    const std::size_t wanted = std::max<std::size_t>(1, m_stretcher.framesWanted());
    // start() sized both buffers for framesWanted(), so they grow here just when the stretcher
    // asks for more than it did then.
    if (m_stereo.size() < 2 * wanted) {
        m_stereo.resize(2 * wanted);
        m_decoded.resize(wanted * static_cast<std::size_t>(m_decoder.channels()));
    }
    const std::size_t read = readStereo(m_stereo.data(), wanted);
    // Without this, a short read would leave frames of an earlier block to be fed again.
    std::fill(m_stereo.begin() + static_cast<std::ptrdiff_t>(2 * read),
              m_stereo.begin() + static_cast<std::ptrdiff_t>(2 * wanted), 0.0F);
    m_stretcher.feed(m_stereo.data(), wanted);
}

// Up to `frames` song frames from the decoder as stereo (mono to both sides).
std::size_t StretchStage::readStereo(float* out, std::size_t frames) {
    const auto channels = static_cast<std::size_t>(m_decoder.channels());
    std::size_t done = 0;
    while (done < frames) {
        const std::size_t piece = std::min(frames - done, m_decoded.size() / channels);
        const std::size_t got = m_decoder.read(m_decoded.data(), piece);
        for (std::size_t i = 0; i < got; ++i) {
            const float* frame = m_decoded.data() + i * channels;
            out[2 * (done + i)] = frame[0];
            // Channels after the second are left out, not mixed in.
            out[2 * (done + i) + 1] = channels > 1 ? frame[1] : frame[0];
        }
        done += got;
        // A short read is taken as the song's end, so a decoder must fill the request while it
        // still has frames.
        if (got < piece) {
            break;
        }
    }
    return done;
}

} // namespace zuvalo
