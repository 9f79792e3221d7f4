#pragma once

#include <cstdint>
#include <string>

namespace zuvalo {

// The samples (per channel) a decode of the FLAC file `fileName` yields, known without decoding:
// up to the end of its last whole frame, which is the last frame whose header is found in the
// tail of the file (a header counts when its checksum holds and it agrees with the stream info:
// a frame, not a chance match in the audio data) if its own checksum holds, else the frame
// before it. -1 when the file holds no stream info or no such frame header. Reads the stream
// info and at most the last few megabytes; any thread.
std::int64_t FlacDecodableSamples(const std::string& fileName);

} // namespace zuvalo
