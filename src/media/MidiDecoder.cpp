// MIDI files rendered live by fluidsynth with a General MIDI soundfont.
#include "media/DecoderKinds.h"

#include "base/Error.h"
#include "media/MidiFile.h"

#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>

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

// The synthesisers not in use, for the whole program, and the one loading ahead of need.
// Any thread.
class SynthCache {
public:
    SynthCache() = default;
    SynthCache(const SynthCache&) = delete;
    SynthCache& operator=(const SynthCache&) = delete;
    ~SynthCache() {
        if (m_loader.joinable()) {
            m_loader.join();
        }
    }

    // A synthesiser with `font` loaded: a kept one (waiting for the one loading ahead, when it
    // is that font), else a new one; nullptr when the soundfont cannot be loaded.
    std::unique_ptr<Synth> take(const std::string& font) {
        {
            std::unique_lock lock(m_mutex);
            m_loaded.wait(lock, [&] { return m_loading != font; });
            for (auto it = m_idle.begin(); it != m_idle.end(); ++it) {
                if ((*it)->font == font) {
                    std::unique_ptr<Synth> synth = std::move(*it);
                    m_idle.erase(it);
                    return synth;
                }
            }
        }
        return load(font);
    }

    // Starts loading a synthesiser with `font` on a thread of its own and keeps it for the
    // next file, unless one is kept or loading already. Returns at once.
    void loadAhead(const std::string& font) {
        const std::lock_guard lock(m_mutex);
        if (!m_loading.empty() || std::any_of(m_idle.begin(), m_idle.end(),
                                              [&](const auto& s) { return s->font == font; })) {
            return;
        }
        if (m_loader.joinable()) {
            m_loader.join(); // finished: it cleared m_loading
        }
        m_loading = font;
        m_loader = std::thread([this, font] {
            std::unique_ptr<Synth> synth = load(font);
            {
                const std::lock_guard done(m_mutex);
                if (synth != nullptr && m_idle.size() < kKept) {
                    m_idle.push_back(std::move(synth));
                }
                m_loading.clear();
            }
            m_loaded.notify_all();
        });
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
        if (m_idle.size() < kKept) {
            m_idle.push_back(std::move(synth));
        }
    }

private:
    static constexpr std::size_t kKept = 2;

    // A new synthesiser with `font` loaded (the slow part), or nullptr.
    static std::unique_ptr<Synth> load(const std::string& font) {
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

    std::mutex m_mutex;
    std::condition_variable m_loaded; // the one loading ahead is kept (or failed)
    std::vector<std::unique_ptr<Synth>> m_idle;
    std::string m_loading; // the font loading ahead, empty when none
    std::thread m_loader;
};

// Fluidsynth logs to the terminal unless told not to; once for the program.
void SilenceFluidsynth() {
    static const bool quiet = [] {
        for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) {
            fluid_set_log_function(level, nullptr, nullptr);
        }
        return true;
    }();
    (void)quiet;
}

// The first of `soundFonts` that is there, or nullptr.
const std::string* FirstSoundFont(const std::vector<std::string>& soundFonts) {
    const auto font = std::find_if(soundFonts.begin(), soundFonts.end(), [](const auto& p) {
        std::error_code e;
        return std::filesystem::is_regular_file(p, e);
    });
    return font == soundFonts.end() ? nullptr : &*font;
}

SynthCache& synthCache() {
    static SynthCache cache;
    return cache;
}

// Renders a MIDI file live with fluidsynth, sample-timed by the frames it is asked for.
class MidiDecoder final : public Decoder {
public:
    static constexpr int kRate = kMidiRate;

    MidiDecoder(const std::string& fileName, const std::vector<std::string>& soundFonts) {
        SilenceFluidsynth();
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

        const std::string* font = FirstSoundFont(soundFonts);
        if (font == nullptr) {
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

namespace zuvalo {

void LoadSoundFontAhead(const std::vector<std::string>& soundFonts) {
    if (const std::string* font = decoders::FirstSoundFont(soundFonts)) {
        decoders::SilenceFluidsynth();
        decoders::synthCache().loadAhead(*font);
    }
}

} // namespace zuvalo
