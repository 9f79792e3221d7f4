// OpenDecoder(): which decoder a music file gets. What the file's first bytes say beats its
// name, so a WAV file named .mp3 still plays as the WAV file it is; a file whose bytes say
// nothing clear goes to the decoder of its extension, which checks it properly.
#include "media/Decoder.h"

#include "base/Error.h"
#include "media/DecoderKinds.h"
#include "media/MpegFrames.h"
#include "media/MusicFileKinds.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

namespace zuvalo {

namespace {

using decoders::Quoted;

enum class Kind { Unknown, Wave, Flac, Ogg, Mp3, Midi };

std::string LowerExtension(const std::string& fileName) {
    std::string extension = std::filesystem::path(fileName).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

Kind KindOfFormat(MusicFormat format) {
    switch (format) {
    case MusicFormat::Wave:
        return Kind::Wave;
    case MusicFormat::Flac:
        return Kind::Flac;
    case MusicFormat::Ogg:
        return Kind::Ogg;
    case MusicFormat::Mp3:
        return Kind::Mp3;
    case MusicFormat::Midi:
        return Kind::Midi;
    }
    return Kind::Unknown;
}

Kind KindOfExtension(const std::string& extension) {
    for (const MusicFileKind& kind : kMusicFileKinds) {
        if (extension.size() == kind.suffix.size() + 1 && extension[0] == '.' &&
            std::string_view(extension).substr(1) == kind.suffix) {
            return KindOfFormat(kind.format);
        }
    }
    return Kind::Unknown;
}

// The kind the first bytes of a file clearly identify, or Unknown. MPEG audio without an ID3
// tag is known by a run of frames from the first byte on.
Kind KindOfContent(std::string_view head) {
    const auto startsWith = [&](std::string_view prefix, std::size_t at = 0) {
        return head.size() >= at + prefix.size() && head.substr(at, prefix.size()) == prefix;
    };
    if ((startsWith("RIFF") || startsWith("RF64")) && startsWith("WAVE", 8)) {
        return Kind::Wave;
    }
    if (startsWith("OggS")) {
        return Kind::Ogg;
    }
    if (startsWith("MThd")) {
        return Kind::Midi;
    }
    if (startsWith("fLaC")) {
        return Kind::Flac;
    }
    if (startsWith("ID3") || StartsWithMpegFrames(head)) {
        return Kind::Mp3;
    }
    return Kind::Unknown;
}

} // namespace

std::vector<std::string> DefaultSoundFonts() {
    return {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
            "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf3/default-GM.sf3",
            "/usr/share/sounds/sf3/FluidR3_GM.sf3"};
}

std::unique_ptr<Decoder> OpenDecoder(const std::string& fileName,
                                     const std::vector<std::string>& soundFonts) {
    if (fileName.empty()) {
        throw Error("No music file name given");
    }
    std::error_code error;
    const auto status = std::filesystem::status(fileName, error);
    if (!std::filesystem::exists(status)) {
        throw Error("Cannot find the music file " + Quoted(fileName));
    }
    if (!std::filesystem::is_regular_file(status)) {
        throw Error(Quoted(fileName) + " is not a music file but a folder or device");
    }
    std::array<char, 8192> head{}; // enough for a few of the largest MPEG frames
    std::ifstream probe(fileName, std::ios::binary);
    if (!probe) {
        throw Error("Cannot read the music file " + Quoted(fileName));
    }
    probe.read(head.data(), head.size());
    const std::string_view bytes(head.data(), static_cast<std::size_t>(probe.gcount()));

    Kind kind = KindOfContent(bytes);
    if (kind == Kind::Unknown) {
        kind = KindOfExtension(LowerExtension(fileName));
    }
    switch (kind) {
    case Kind::Wave:
        return decoders::OpenSndfile(fileName, decoders::SndfileKind::Wave);
    case Kind::Flac:
        return decoders::OpenSndfile(fileName, decoders::SndfileKind::Flac);
    case Kind::Ogg:
        return decoders::OpenOgg(fileName);
    case Kind::Mp3:
        return decoders::OpenMp3(fileName);
    case Kind::Midi:
        return decoders::OpenMidi(fileName, soundFonts);
    case Kind::Unknown:
        break;
    }
    throw Error("Cannot play " + Quoted(fileName) +
                ": the type of the file is not known (wav, mp3, ogg, opus, flac, mid and midi "
                "files play)");
}

} // namespace zuvalo
