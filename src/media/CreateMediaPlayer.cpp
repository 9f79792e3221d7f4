#include "media/CreateMediaPlayer.h"

#include "media/AudioPlayer.h"

namespace zuvalo {

std::unique_ptr<MediaPlayer> CreateMediaPlayer() {
    static const SteadyMonotonicClock clock;
    return std::make_unique<AudioPlayer>(
        createSystemAudioOutput(clock), clock,
        [](const std::string& fileName) { return openDecoder(fileName); });
}

} // namespace zuvalo
