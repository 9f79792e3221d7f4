#pragma once

#include <cstdint>
#include <string>

namespace zuvalo::editor {

// The editor's playback rate: a ladder of 1/4, 1/2, 3/4 and 1 of the music's own speed, moved a
// rung at a time ("[" slower, "]" faster, staying at the ends), with the pitch kept or following
// the speed as tape does (P). Starts at 1x, pitch kept. No Qt; UI thread.
class PlaybackRate {
public:
    // One rung slower / faster; false (and no change) at the end of the ladder.
    bool slower();
    bool faster();
    // Pitch kept <-> tape speed.
    void togglePitch() { m_keepPitch = !m_keepPitch; }

    // The rate as num/den of the music's speed.
    std::int64_t num() const;
    std::int64_t den() const;
    bool keepPitch() const { return m_keepPitch; }
    bool full() const { return m_rung == kRungs - 1; }

    // What the window shows: "Rate 0.5x, pitch kept", "Rate 0.75x, tape", "Rate 1x, pitch kept".
    std::string label() const;
    // The ladder as texts name it: "0.25x, 0.5x, 0.75x, 1x".
    static std::string ladderText();

private:
    static constexpr int kRungs = 4;
    int m_rung = kRungs - 1;
    bool m_keepPitch = true;
};

} // namespace zuvalo::editor
