#pragma once

#include "media/MediaPlayer.h"

#include <memory>

namespace zuvalo {

// The media player the windows use: wav, ogg and mp3 files are streamed, MIDI files rendered
// live, all played through the system's sound output. Opening fails with a clear Error when no
// sound output can be opened. Starts loading the MIDI soundfont ahead of need (see
// LoadSoundFontAhead).
std::unique_ptr<MediaPlayer> CreateMediaPlayer();

} // namespace zuvalo
