#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zuvalo {

// A music file opened for streaming: it yields interleaved float frames a block at a time and
// holds no more of the decoded song than one block. Opening checks the file; reading runs on
// the audio thread and never throws; seeking runs while no read is in progress.
class Decoder {
public:
    virtual ~Decoder() = default;

    virtual int sampleRate() const noexcept = 0;
    // Channels of the frames read() yields (1 or more).
    virtual int channels() const noexcept = 0;
    // The length of the music in frames.
    virtual std::int64_t lengthFrames() const noexcept = 0;

    // Writes up to `frames` frames into `out` (frames * channels() floats) and returns how many
    // it wrote; fewer than asked only at the end of the music or when the file turns out to be
    // damaged, after which it yields nothing more until the next seek.
    virtual std::size_t read(float* out, std::size_t frames) noexcept = 0;

    // Continues reading from `frame` (0 to lengthFrames()). Throws Error when it cannot.
    virtual void seek(std::int64_t frame) = 0;
};

// Where the MIDI synthesiser looks for a General MIDI soundfont, best first.
std::vector<std::string> DefaultSoundFonts();

// Loads the first of `soundFonts` that is there into a MIDI synthesiser on a thread of its own
// and keeps it, so the first MIDI file opened afterwards opens as fast as later ones (loading
// a soundfont takes about a hundred milliseconds). Returns at once; does nothing when no
// soundfont is there or one is kept or loading already. Any thread.
void LoadSoundFontAhead(const std::vector<std::string>& soundFonts = DefaultSoundFonts());

// Opens `fileName` with the decoder its first bytes call for (WAV, Ogg Vorbis or Opus, FLAC,
// MIDI, MP3 with an ID3 tag), else the one its extension calls for (wav, ogg, oga, opus, flac,
// mp3, mid, midi; the case does not matter). Throws Error naming the file and what is wrong.
std::unique_ptr<Decoder>
OpenDecoder(const std::string& fileName,
            const std::vector<std::string>& soundFonts = DefaultSoundFonts());

} // namespace zuvalo
