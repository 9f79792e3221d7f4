#pragma once

#include "media/Decoder.h"
#include "media/SongFrameMap.h"
#include "media/Stretcher.h"

#include <cstdint>
#include <vector>

namespace zuvalo {

// A play of a decoder's song through a stretcher, and which song frame each output frame
// carries: the stretcher's pad is fed with the audio before the cursor (silence before the
// song's start), its start delay dropped, so output frame o carries song frame
// cursor + o * num / den (map()). The output ends with the song's last frame. Runs on the
// decoding thread; start() allocates, produce() does not.
class StretchStage {
public:
    // Both must outlive the stage.
    StretchStage(Decoder& decoder, Stretcher& stretcher);

    // A play from song frame `cursor` at `num`/`den` of the music's speed; seeks the decoder.
    void start(std::int64_t cursor, std::int64_t num, std::int64_t den);

    // Writes up to `frames` stereo output frames into `out`; returns how many, fewer only once
    // the song has been played to its end.
    std::size_t produce(float* out, std::size_t frames);

    const SongFrameMap& map() const noexcept { return m_map; }

private:
    void feedBlock();
    std::size_t readStereo(float* out, std::size_t frames);

    Decoder& m_decoder;
    Stretcher& m_stretcher;
    SongFrameMap m_map;
    std::int64_t m_outputEnd = 0; // output frames the play has in all
    std::int64_t m_produced = 0;
    std::size_t m_toDrop = 0;     // of the start delay
    std::vector<float> m_decoded; // the decoder's own channels
    std::vector<float> m_stereo;  // song frames to feed
    std::vector<float> m_dropped; // where the start delay goes
};

} // namespace zuvalo
