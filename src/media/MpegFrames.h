#pragma once

#include <cstddef>
#include <string_view>

namespace zuvalo {

// The length in bytes of the MPEG audio frame whose 4-byte header starts `bytes`, or 0 when
// those bytes are no valid frame header. `format` receives the frame's version, layer and rate
// bits, which stay the same from frame to frame of one stream.
std::size_t MpegFrameLength(std::string_view bytes, unsigned& format);

// True when `bytes` begin with a run of `frames` consecutive MPEG audio frames of one format:
// a stream, not a chance match of a frame header in other data.
bool StartsWithMpegFrames(std::string_view bytes, int frames = 3);

} // namespace zuvalo
