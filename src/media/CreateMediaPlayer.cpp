#include "media/CreateMediaPlayer.h"

#include "media/AudioPlayer.h"

namespace zuvalo {

std::unique_ptr<MediaPlayer> CreateMediaPlayer() {
    static const SteadyMonotonicClock clock;
    // The windows make their players at start-up: a MIDI file opened at the end of a countdown
    // then finds its synthesiser ready.
    LoadSoundFontAhead();
    return std::make_unique<AudioPlayer>(
        CreateSystemAudioOutput(clock), clock,
        [](const std::string& fileName) { return OpenDecoder(fileName); });
}

} // namespace zuvalo
