#pragma once

#include <array>
#include <string_view>

namespace zuvalo {

// The formats the player decodes.
enum class MusicFormat { Wave, Flac, Ogg, Mp3, Midi };

// A music file ending (without its dot, matched in any case) and the format it stands for.
// `offered`: the windows' file pickers and drag and drop take it too.
struct MusicFileKind {
    std::string_view suffix;
    MusicFormat format;
    bool offered;
};

// Every music file ending the player knows. The offered ones come first, in the order the
// file pickers list them.
inline constexpr std::array<MusicFileKind, 8> kMusicFileKinds{{
    {"wav", MusicFormat::Wave, true},
    {"mp3", MusicFormat::Mp3, true},
    {"midi", MusicFormat::Midi, true},
    {"mid", MusicFormat::Midi, true},
    {"ogg", MusicFormat::Ogg, true},
    {"oga", MusicFormat::Ogg, false},
    {"opus", MusicFormat::Ogg, false},
    {"flac", MusicFormat::Flac, false},
}};

} // namespace zuvalo
