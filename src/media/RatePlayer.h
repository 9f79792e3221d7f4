#pragma once

#include <cstdint>

namespace zuvalo {

// A player that plays slower than the music's own speed, as an editor asks it to. A player that
// can implements this beside MediaPlayer. Its position stays the song position being heard at
// every speed. UI thread only.
class RatePlayer {
public:
    virtual ~RatePlayer() = default;

    // Plays at `num`/`den` of the music's speed (1/4, 1/2, 3/4 or 1), the pitch kept or following
    // the speed (tape), from the next play() or seek(). Throws Error for another speed.
    virtual void setPlaybackSpeed(std::int64_t num, std::int64_t den, bool keepPitch) = 0;
};

} // namespace zuvalo
