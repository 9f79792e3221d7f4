#pragma once

#include <cstdint>

namespace zuvalo {

// A player whose position can be set, as a cursor in an editor sets it. A player that can seek
// implements this beside MediaPlayer. UI thread only.
class SeekablePlayer {
public:
    virtual ~SeekablePlayer() = default;

    // Moves the position to `ms` (clamped to 0..the length), to the first frame whose position
    // reads `ms`. While playing, playback goes on from there at once; while stopped, play()
    // starts there. Throws Error("No MCI device open") when no file is open.
    virtual void seek(std::int32_t ms) = 0;
};

} // namespace zuvalo
