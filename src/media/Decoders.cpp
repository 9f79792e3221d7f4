// The decoders behind openDecoder(): libsndfile for wav and ogg, libmpg123 for mp3 and
// fluidsynth for MIDI, each streaming a block at a time.
#include "media/Decoder.h"

#include "base/Error.h"
#include "media/MidiFile.h"

#include <fluidsynth.h>
#include <mpg123.h>
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace zuvalo {

namespace {

// Bounds, in frames per second, on the rate a libsndfile file may declare. SndfileDecoder refuses
// a file outside them while opening it, so 1000 and 384000 themselves still pass.
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 384000;
// 16 MiB, or 16777216 bytes. MidiDecoder holds the whole file in memory, so it compares the size
// with this before it allocates the buffer.
constexpr std::uintmax_t kMaxMidiBytes = 16U * 1024U * 1024U;

std::string quoted(const std::string& fileName) {
    return "\"" + fileName + "\"";
}

// The result keeps its dot, so "Song.MID" gives ".mid". A name without an extension gives an empty
// string, as does one that is nothing but a dot and a word, such as ".mp3".
std::string lowerExtension(const std::string& fileName) {
    std::string extension = std::filesystem::path(fileName).extension().string();
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char can hold for bytes outside ASCII.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// ---------------------------------------------------------------------------------------------
class SndfileDecoder final : public Decoder {
public:
    // Opens the file and proves it playable before the object exists. libsndfile goes by the
    // content of a file, so `acceptsType` turns away one whose container does not fit its
    // extension, and `kind` merely names the expected format in messages. The destructor does not
    // run when a constructor throws, so each failure after the open closes m_file itself.
    SndfileDecoder(const std::string& fileName, const char* kind, bool (*acceptsType)(int)) {
        const std::string invalid = quoted(fileName) + " is not a valid " + kind + " file";
        m_file = sf_open(fileName.c_str(), SFM_READ, &m_info);
        if (m_file == nullptr) {
            // There is no handle to ask after a failed open; with a null handle sf_strerror
            // reports the error of the last open.
            throw Error(invalid + " (" + sf_strerror(nullptr) + ")");
        }
        // The mask drops the sample encoding and byte order from the format, leaving the container
        // type that acceptsType compares.
        if (!acceptsType(m_info.format & SF_FORMAT_TYPEMASK) || m_info.channels < 1 ||
            m_info.samplerate < kMinRate || m_info.samplerate > kMaxRate || m_info.frames < 0) {
            sf_close(m_file);
            throw Error(invalid);
        }
        // Decode the first block now so a damaged stream fails here, not during playback.
        if (m_info.frames > 0) {
            // Room for 256 frames of all channels: 512 floats for stereo. A shorter file passes
            // too, since one decoded frame is enough. sf_seek returns the new position, so
            // anything but 0 means the rewind failed, and without the rewind the first read()
            // would start after the probed frames.
            std::vector<float> probe(static_cast<std::size_t>(m_info.channels) * 256U);
            if (sf_readf_float(m_file, probe.data(), 256) <= 0 ||
                sf_seek(m_file, 0, SEEK_SET) != 0) {
                sf_close(m_file);
                throw Error(invalid + " (its audio data cannot be decoded)");
            }
        }
    }
    ~SndfileDecoder() override { sf_close(m_file); }
    SndfileDecoder(const SndfileDecoder&) = delete;
    SndfileDecoder& operator=(const SndfileDecoder&) = delete;

    int sampleRate() const noexcept override { return m_info.samplerate; }
    int channels() const noexcept override { return m_info.channels; }
    std::int64_t lengthFrames() const noexcept override { return m_info.frames; }

    std::size_t read(float* out, std::size_t frames) noexcept override {
        std::size_t done = 0;
        // A short count is not yet the end, so the loop asks again for the rest. For 512 stereo
        // frames of which 300 arrive, the next call writes at out + 600 and asks for 212. A count
        // of 0 or less sets m_ended, and later reads then return 0 without calling libsndfile.
        while (!m_ended && done < frames) {
            const sf_count_t got =
                sf_readf_float(m_file, out + done * static_cast<std::size_t>(m_info.channels),
                               static_cast<sf_count_t>(frames - done));
            if (got <= 0) {
                m_ended = true;
            } else {
                done += static_cast<std::size_t>(got);
            }
        }
        return done;
    }

    // A successful seek clears m_ended, so a file that was read to its end plays again.
    void seek(std::int64_t frame) override { m_ended = sf_seek(m_file, frame, SEEK_SET) < 0; }

private:
    // Zeroed before sf_open runs, as libsndfile expects of the format field when it opens a file
    // for reading.
    SF_INFO m_info{};
    SNDFILE* m_file = nullptr;
    bool m_ended = false;
};

// Plain and extensible WAV, and the two variants with 64-bit sizes, all count as WAV.
bool isWaveType(int type) {
    return type == SF_FORMAT_WAV || type == SF_FORMAT_WAVEX || type == SF_FORMAT_RF64 ||
           type == SF_FORMAT_W64;
}
// Checks the container alone; the codec inside is left to libsndfile, with the probe in the
// constructor as the test that it decodes.
bool isOggType(int type) {
    return type == SF_FORMAT_OGG;
}

// ---------------------------------------------------------------------------------------------
class Mpg123Decoder final : public Decoder {
public:
    // Sets up the output format, opens and scans the file, and then takes the rate, channels and
    // length that stay fixed for the life of the decoder. Each failure after mpg123_new deletes
    // the handle by hand, because the destructor does not run for a half-built object.
    explicit Mpg123Decoder(const std::string& fileName) {
        const std::string invalid = quoted(fileName) + " is not a valid MP3 file";
        int error = MPG123_OK;
        m_handle = mpg123_new(nullptr, &error);
        if (m_handle == nullptr) {
            throw Error("Cannot decode " + quoted(fileName) + " (" + mpg123_plain_strerror(error) +
                        ")");
        }
        // GAPLESS trims the encoder's padding where the file records it, so the length and the
        // positions count music frames without it.
        mpg123_param(m_handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS | MPG123_FORCE_FLOAT,
                     0.0);
        // Clears the accepted formats first, then allows 32-bit float in mono and stereo at each
        // rate mpg123 lists. read() relies on this when it treats the output buffer as raw bytes
        // of floats.
        mpg123_format_none(m_handle);
        const long* rates = nullptr;
        std::size_t rateCount = 0;
        mpg123_rates(&rates, &rateCount);
        for (std::size_t i = 0; i < rateCount; ++i) {
            mpg123_format(m_handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
        }
        long rate = 0;
        int encoding = 0;
        // The scan goes through the whole file, so that mpg123_length below gives a measured
        // length and not an estimate. It has to come before the length is asked for.
        if (mpg123_open(m_handle, fileName.c_str()) != MPG123_OK ||
            mpg123_scan(m_handle) != MPG123_OK ||
            mpg123_getformat(m_handle, &rate, &m_channels, &encoding) != MPG123_OK) {
            // The message is copied before mpg123_delete, since it belongs to the handle.
            const std::string reason = mpg123_strerror(m_handle);
            mpg123_delete(m_handle);
            throw Error(invalid + " (" + reason + ")");
        }
        m_rate = static_cast<int>(rate);
        const off_t length = mpg123_length(m_handle);
        // A negative length is an error code, and a length of 0 is refused as well. The seek puts
        // the stream at its first frame, whatever the calls above have already decoded.
        if (length <= 0 || m_channels < 1 || encoding != MPG123_ENC_FLOAT_32 ||
            mpg123_seek(m_handle, 0, SEEK_SET) < 0) {
            mpg123_delete(m_handle);
            throw Error(invalid);
        }
        m_length = static_cast<std::int64_t>(length);
    }
    ~Mpg123Decoder() override { mpg123_delete(m_handle); }
    Mpg123Decoder(const Mpg123Decoder&) = delete;
    Mpg123Decoder& operator=(const Mpg123Decoder&) = delete;

    int sampleRate() const noexcept override { return m_rate; }
    int channels() const noexcept override { return m_channels; }
    std::int64_t lengthFrames() const noexcept override { return m_length; }

    std::size_t read(float* out, std::size_t frames) noexcept override {
        // mpg123 counts in bytes: a stereo frame takes 8, so a request for 256 frames wants 2048
        // bytes.
        const std::size_t frameBytes = sizeof(float) * static_cast<std::size_t>(m_channels);
        auto* bytes = reinterpret_cast<unsigned char*>(out);
        std::size_t filled = 0;
        const std::size_t wanted = frames * frameBytes;
        while (!m_ended && filled < wanted) {
            std::size_t got = 0;
            const int result = mpg123_read(m_handle, bytes + filled, wanted - filled, &got);
            // Counted before the result is looked at, because a call can deliver bytes together
            // with a status other than MPG123_OK, such as the last ones with MPG123_DONE.
            filled += got;
            if (result == MPG123_NEW_FORMAT) {
                long rate = 0;
                int channels = 0;
                int encoding = 0;
                mpg123_getformat(m_handle, &rate, &channels, &encoding);
                // A format notice that leaves rate and channels as they were is harmless and the
                // loop goes on. A real change ends the music here, because the caller was told one
                // rate and one channel count for the whole file.
                m_ended = rate != m_rate || channels != m_channels;
            } else if (result != MPG123_OK) {
                m_ended = true;
            }
        }
        return filled / frameBytes;
    }

    void seek(std::int64_t frame) override {
        m_ended = mpg123_seek(m_handle, static_cast<off_t>(frame), SEEK_SET) < 0;
    }

private:
    mpg123_handle* m_handle = nullptr;
    int m_rate = 0;
    int m_channels = 0;
    std::int64_t m_length = 0;
    bool m_ended = false;
};

// ---------------------------------------------------------------------------------------------
// Renders a MIDI file live with fluidsynth, sample-timed by the frames it is asked for.
class MidiDecoder final : public Decoder {
public:
    static constexpr int kRate = 44100;

    MidiDecoder(const std::string& fileName, const std::vector<std::string>& soundFonts) {
        // The log functions are global to fluidsynth, so a static local sets them once per
        // process, even when decoders are made on several threads. It comes before the synthesiser
        // is created so that messages from loading are silenced too.
        static const bool quiet = [] {
            for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) {
                fluid_set_log_function(level, nullptr, nullptr);
            }
            return true;
        }();
        (void)quiet;

        const std::string invalid = quoted(fileName) + " is not a valid MIDI file";
        // The overload with an error code does not throw, so a failure ends in an Error that names
        // the file.
        std::error_code error;
        const auto size = std::filesystem::file_size(fileName, error);
        if (error || size > kMaxMidiBytes) {
            throw Error(invalid + (error ? "" : " (it is too large)"));
        }
        std::ifstream stream(fileName, std::ios::binary);
        m_bytes.resize(static_cast<std::size_t>(size));
        stream.read(m_bytes.data(), static_cast<std::streamsize>(size));
        if (stream.gcount() != static_cast<std::streamsize>(size)) {
            throw Error("Cannot read " + quoted(fileName));
        }
        try {
            m_midi = MidiFile::parse(
                {reinterpret_cast<const std::uint8_t*>(m_bytes.data()), m_bytes.size()});
        } catch (const Error& e) {
            throw Error(invalid + " (" + e.what() + ")");
        }
        // Rounds up so that a last partial frame is still played: 1 ms is 44.1 frames and gives
        // 45. The 1e-6 absorbs floating-point noise, so 1000 ms gives 44100 even if the product
        // comes out a hair above it.
        m_length = static_cast<std::int64_t>(std::ceil(m_midi.lengthMs() * kRate / 1000.0 - 1e-6));

        // Picks the first path that is a regular file; one that cannot be examined counts as
        // absent. If the chosen font then fails to load, opening fails without trying the next.
        const auto font = std::find_if(soundFonts.begin(), soundFonts.end(), [](const auto& p) {
            std::error_code e;
            return std::filesystem::is_regular_file(p, e);
        });
        if (font == soundFonts.end()) {
            throw Error("Cannot play " + quoted(fileName) +
                        ": no soundfont installed (install timgm6mb-soundfont or "
                        "fluid-soundfont-gm)");
        }

        // The settings must be in place before new_fluid_synth, which reads them. With the
        // thread-safe API off, the synth does no locking of its own and relies on read() and
        // seek() not overlapping. The "sample" timing source moves the player on by the frames
        // rendered instead of by a clock, which ties the music to what read() asks for.
        m_settings = new_fluid_settings();
        fluid_settings_setnum(m_settings, "synth.sample-rate", kRate);
        fluid_settings_setint(m_settings, "synth.lock-memory", 0);
        fluid_settings_setint(m_settings, "synth.threadsafe-api", 0);
        fluid_settings_setint(m_settings, "synth.cpu-cores", 1);
        fluid_settings_setnum(m_settings, "synth.gain", 0.5);
        fluid_settings_setstr(m_settings, "player.timing-source", "sample");
        m_synth = new_fluid_synth(m_settings);
        if (m_synth == nullptr || fluid_synth_sfload(m_synth, font->c_str(), 1) == FLUID_FAILED) {
            release();
            throw Error("Cannot play " + quoted(fileName) + ": the soundfont " + quoted(*font) +
                        " cannot be loaded");
        }
        if (!startPlayer(0)) {
            release();
            throw Error(invalid);
        }
    }
    ~MidiDecoder() override { release(); }
    MidiDecoder(const MidiDecoder&) = delete;
    MidiDecoder& operator=(const MidiDecoder&) = delete;

    int sampleRate() const noexcept override { return kRate; }
    int channels() const noexcept override { return 2; }
    std::int64_t lengthFrames() const noexcept override { return m_length; }

    std::size_t read(float* out, std::size_t frames) noexcept override {
        // Rendering stops at m_length even if notes still ring, so the frames read agree with
        // lengthFrames().
        if (m_player == nullptr || m_frame >= m_length) {
            return 0;
        }
        // With m_length at 110250 and m_frame at 110000, a request for 512 frames is cut to 250.
        const auto count = static_cast<int>(
            std::min<std::int64_t>(static_cast<std::int64_t>(frames), m_length - m_frame));
        // Both channels go to the same buffer: left from index 0 and right from index 1, each with
        // a step of 2, which interleaves them.
        if (fluid_synth_write_float(m_synth, count, out, 0, 2, out, 1, 2) != FLUID_OK) {
            return 0;
        }
        m_frame += count;
        return static_cast<std::size_t>(count);
    }

    void seek(std::int64_t frame) override {
        if (!startPlayer(frame)) {
            throw Error("The MIDI player cannot seek");
        }
    }

private:
    // Starts playback at `frame` with a new player, for the constructor as well as for seek(). The
    // old player goes first, then the synth is reset so that notes and controller values from the
    // old position do not carry over. m_synth must exist already.
    bool startPlayer(std::int64_t frame) {
        if (m_player != nullptr) {
            delete_fluid_player(m_player);
            m_player = nullptr;
        }
        fluid_synth_system_reset(m_synth);
        // Set here and not advanced for the block discarded below, so read() counts on from the
        // requested frame.
        m_frame = frame;
        m_player = new_fluid_player(m_synth);
        if (m_player == nullptr ||
            fluid_player_add_mem(m_player, m_bytes.data(), m_bytes.size()) != FLUID_OK ||
            fluid_player_play(m_player) != FLUID_OK) {
            return false;
        }
        // The player seeks in ticks, so the frame becomes seconds first: frame 88200 is 2.0 s.
        // Tick 0 needs no seek, since a new player starts there.
        const std::int64_t tick = m_midi.tickAtSeconds(static_cast<double>(frame) / kRate);
        if (tick == 0) {
            return true;
        }
        // The player takes a seek only once it runs: render one block and throw it away, then
        // silence what that block started. The seek applies at the next block.
        std::array<float, 2 * 64> discard{};
        if (fluid_synth_write_float(m_synth, 64, discard.data(), 0, 2, discard.data(), 1, 2) !=
                FLUID_OK ||
            fluid_player_seek(m_player, static_cast<int>(tick)) != FLUID_OK) {
            return false;
        }
        // Channel -1 means all channels.
        fluid_synth_all_sounds_off(m_synth, -1);
        return true;
    }

    // Deletes in the reverse order of creation, because the player uses the synth and the synth
    // uses the settings. The null checks let it clean up after a constructor that stopped halfway.
    void release() noexcept {
        if (m_player != nullptr) {
            delete_fluid_player(m_player);
        }
        if (m_synth != nullptr) {
            delete_fluid_synth(m_synth);
        }
        if (m_settings != nullptr) {
            delete_fluid_settings(m_settings);
        }
        m_player = nullptr;
        m_synth = nullptr;
        m_settings = nullptr;
    }

    // Kept after parsing because each startPlayer() hands the file to a new player.
    std::vector<char> m_bytes;
    MidiFile m_midi;
    std::int64_t m_length = 0;
    // The next frame read() will render. It has no lock or atomic, so a seek must not run
    // alongside a read.
    std::int64_t m_frame = 0;
    fluid_settings_t* m_settings = nullptr;
    fluid_synth_t* m_synth = nullptr;
    fluid_player_t* m_player = nullptr;
};

} // namespace

// The order is the preference, as MidiDecoder takes the first of these that exists.
std::vector<std::string> defaultSoundFonts() {
    return {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
            "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf3/default-GM.sf3",
            "/usr/share/sounds/sf3/FluidR3_GM.sf3"};
}

// Sorts out the plain file problems first, each with a message of its own, and then picks the
// decoder by extension alone. Whether the content fits is for that decoder's constructor to find
// out, and its Error passes through to the caller.
std::unique_ptr<Decoder> openDecoder(const std::string& fileName,
                                     const std::vector<std::string>& soundFonts) {
    if (fileName.empty()) {
        throw Error("No music file name given");
    }
    std::error_code error;
    // Follows symbolic links, so a link to a music file is accepted.
    const auto status = std::filesystem::status(fileName, error);
    if (!std::filesystem::exists(status)) {
        throw Error("Cannot find the music file " + quoted(fileName));
    }
    if (!std::filesystem::is_regular_file(status)) {
        throw Error(quoted(fileName) + " is not a music file but a folder or device");
    }
    // Opened just to see whether it can be read, and closed at the end of the if. Without this, a
    // file lacking read permission would be reported by a decoder as an invalid one.
    if (std::ifstream probe(fileName, std::ios::binary); !probe) {
        throw Error("Cannot read the music file " + quoted(fileName));
    }

    const std::string extension = lowerExtension(fileName);
    if (extension == ".wav") {
        return std::make_unique<SndfileDecoder>(fileName, "WAV", isWaveType);
    }
    if (extension == ".ogg") {
        return std::make_unique<SndfileDecoder>(fileName, "Ogg", isOggType);
    }
    if (extension == ".mp3") {
        return std::make_unique<Mpg123Decoder>(fileName);
    }
    if (extension == ".mid" || extension == ".midi") {
        return std::make_unique<MidiDecoder>(fileName, soundFonts);
    }
    throw Error("Cannot play " + quoted(fileName) +
                ": the type of the file is not known (wav, mp3, ogg, mid and midi files play)");
}

} // namespace zuvalo
