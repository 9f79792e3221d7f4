#pragma once

// The decoders behind OpenDecoder(), one per kind of file. Internal to the media library.
#include "media/Decoder.h"

#include <memory>
#include <string>
#include <vector>

namespace zuvalo::decoders {

// Rates the player takes, in frames per second.
inline constexpr int kMinRate = 1000;
inline constexpr int kMaxRate = 384000;

inline std::string Quoted(const std::string& fileName) {
    return "\"" + fileName + "\"";
}

// libsndfile: RIFF/RF64/W64 WAV ("WAV") or FLAC ("FLAC").
enum class SndfileKind { Wave, Flac };
std::unique_ptr<Decoder> OpenSndfile(const std::string& fileName, SndfileKind kind);

// Ogg Vorbis (libvorbisfile) or Ogg Opus (libopusfile): every link of a chained file in turn,
// and the true length of a file cut short.
std::unique_ptr<Decoder> OpenOgg(const std::string& fileName);

// MPEG audio (libmpg123). The length comes from the encoder's tag when the file holds all the
// bytes it counts, else from a walk over every frame to the end of the last whole one.
std::unique_ptr<Decoder> OpenMp3(const std::string& fileName);

// Standard MIDI files, rendered live by fluidsynth.
std::unique_ptr<Decoder> OpenMidi(const std::string& fileName,
                                  const std::vector<std::string>& soundFonts);

} // namespace zuvalo::decoders
