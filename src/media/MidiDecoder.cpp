// MIDI files rendered live by fluidsynth with a General MIDI soundfont.
#include "media/DecoderKinds.h"

#include "base/Error.h"
#include "media/MidiFile.h"

#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>

namespace zuvalo::decoders {
namespace {

constexpr std::uintmax_t kMaxMidiBytes = 16U * 1024U * 1024U;

constexpr int kMidiRate = 44100;

// A synthesiser with a soundfont loaded. Loading the soundfont is the slow part of opening a
// MIDI file (tens of milliseconds), so synthesisers are kept and reused from file to file.
struct Synth {
    std::string font;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;

    Synth() = default;
    Synth(const Synth&) = delete;
    Synth& operator=(const Synth&) = delete;
    ~Synth() {
        if (synth != nullptr) {
            delete_fluid_synth(synth);
        }
        if (settings != nullptr) {
            delete_fluid_settings(settings);
        }
    }
};

// The synthesisers not in use, for the whole program. Any thread.
class SynthCache {
public:
    // A synthesiser with `font` loaded: a kept one, else a new one; nullptr when the soundfont
    // cannot be loaded.
    std::unique_ptr<Synth> take(const std::string& font) {
        {
            const std::lock_guard lock(m_mutex);
            for (auto it = m_idle.begin(); it != m_idle.end(); ++it) {
                if ((*it)->font == font) {
                    std::unique_ptr<Synth> synth = std::move(*it);
                    m_idle.erase(it);
                    return synth;
                }
            }
        }
        auto synth = std::make_unique<Synth>();
        synth->font = font;
        synth->settings = new_fluid_settings();
        fluid_settings_setnum(synth->settings, "synth.sample-rate", kMidiRate);
        fluid_settings_setint(synth->settings, "synth.lock-memory", 0);
        fluid_settings_setint(synth->settings, "synth.threadsafe-api", 0);
        fluid_settings_setint(synth->settings, "synth.cpu-cores", 1);
        fluid_settings_setnum(synth->settings, "synth.gain", 0.5);
        fluid_settings_setstr(synth->settings, "player.timing-source", "sample");
        synth->synth = new_fluid_synth(synth->settings);
        if (synth->synth == nullptr ||
            fluid_synth_sfload(synth->synth, font.c_str(), 1) == FLUID_FAILED) {
            return nullptr;
        }
        return synth;
    }

    // Keeps a synthesiser for the next file, silenced (two at most: one per window): its notes
    // are cut and a second is rendered, so its reverb has died away too (a few milliseconds of
    // work, where loading the soundfont again would take a hundred).
    void give(std::unique_ptr<Synth> synth) {
        fluid_synth_all_sounds_off(synth->synth, -1);
        fluid_synth_system_reset(synth->synth);
        std::vector<float> discard(2 * kMidiRate);
        fluid_synth_write_float(synth->synth, kMidiRate, discard.data(), 0, 2, discard.data(), 1,
                                2);
        const std::lock_guard lock(m_mutex);
        if (m_idle.size() < 2) {
            m_idle.push_back(std::move(synth));
        }
    }

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Synth>> m_idle;
};

SynthCache& synthCache() {
    static SynthCache cache;
    return cache;
}

// Renders a MIDI file live with fluidsynth, sample-timed by the frames it is asked for.
class MidiDecoder final : public Decoder {
public:
    static constexpr int kRate = kMidiRate;

    MidiDecoder(const std::string& fileName, const std::vector<std::string>& soundFonts) {
        static const bool quiet = [] {
            for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) {
                fluid_set_log_function(level, nullptr, nullptr);
            }
            return true;
        }();
        (void)quiet;

        const std::string invalid = quoted(fileName) + " is not a valid MIDI file";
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
        m_length = static_cast<std::int64_t>(std::ceil(m_midi.lengthMs() * kRate / 1000.0 - 1e-6));

        const auto font = std::find_if(soundFonts.begin(), soundFonts.end(), [](const auto& p) {
            std::error_code e;
            return std::filesystem::is_regular_file(p, e);
        });
        if (font == soundFonts.end()) {
            throw Error("Cannot play " + quoted(fileName) +
                        ": no soundfont installed (install timgm6mb-soundfont or "
                        "fluid-soundfont-gm)");
        }

        m_owned = synthCache().take(*font);
        if (m_owned == nullptr) {
            throw Error("Cannot play " + quoted(fileName) + ": the soundfont " + quoted(*font) +
                        " cannot be loaded");
        }
        m_synth = m_owned->synth;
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
        if (m_player == nullptr || m_frame >= m_length) {
            return 0;
        }
        const auto count = static_cast<int>(
            std::min<std::int64_t>(static_cast<std::int64_t>(frames), m_length - m_frame));
        if (fluid_synth_write_float(m_synth, count, out, 0, 2, out, 1, 2) != FLUID_OK) {
            return 0;
        }
        m_frame += count;
        m_fresh = false;
        return static_cast<std::size_t>(count);
    }

    void seek(std::int64_t frame) override {
        if (m_fresh && frame == m_frame) {
            return; // already there: playing from the start after opening costs nothing
        }
        if (!startPlayer(frame)) {
            throw Error("The MIDI player cannot seek");
        }
    }

private:
    bool startPlayer(std::int64_t frame) {
        if (m_player != nullptr) {
            delete_fluid_player(m_player);
            m_player = nullptr;
        }
        fluid_synth_system_reset(m_synth);
        m_frame = frame;
        m_fresh = true;
        m_player = new_fluid_player(m_synth);
        if (m_player == nullptr ||
            fluid_player_add_mem(m_player, m_bytes.data(), m_bytes.size()) != FLUID_OK ||
            fluid_player_play(m_player) != FLUID_OK) {
            return false;
        }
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
        fluid_synth_all_sounds_off(m_synth, -1);
        return true;
    }

    // The synthesiser goes back to the cache for the next file.
    void release() noexcept {
        if (m_player != nullptr) {
            delete_fluid_player(m_player);
        }
        m_player = nullptr;
        m_synth = nullptr;
        if (m_owned != nullptr) {
            synthCache().give(std::move(m_owned));
        }
    }

    std::vector<char> m_bytes;
    MidiFile m_midi;
    std::int64_t m_length = 0;
    std::int64_t m_frame = 0;
    std::unique_ptr<Synth> m_owned;
    fluid_synth_t* m_synth = nullptr;
    fluid_player_t* m_player = nullptr;
    bool m_fresh = false; // the player stands at m_frame and has rendered nothing yet
};

} // namespace

std::unique_ptr<Decoder> openMidi(const std::string& fileName,
                                  const std::vector<std::string>& soundFonts) {
    return std::make_unique<MidiDecoder>(fileName, soundFonts);
}

} // namespace zuvalo::decoders
