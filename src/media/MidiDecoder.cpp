// MIDI files rendered live by fluidsynth with a General MIDI soundfont.
#include "media/DecoderKinds.h"

#include "base/Error.h"
#include "media/MidiFile.h"

#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <deque>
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

// The synthesisers not in use, for the whole program. The slow work on them, loading a
// soundfont ahead of need and silencing one a file is done with, runs on a thread of the
// cache's own, so neither holds up the UI thread. Any thread.
class SynthCache {
public:
    SynthCache() = default;
    SynthCache(const SynthCache&) = delete;
    SynthCache& operator=(const SynthCache&) = delete;
    ~SynthCache() {
        {
            const std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_work.notify_all();
        if (m_worker.joinable()) {
            m_worker.join();
        }
    }

    // A synthesiser with `font` loaded: a kept one (silenced here when its turn on the cache's
    // thread has not come yet, waited for when it is being loaded or silenced there), else a
    // new one; nullptr when the soundfont cannot be loaded.
    std::unique_ptr<Synth> take(const std::string& font) {
        std::unique_lock lock(m_mutex);
        for (;;) {
            const auto kept = idle(font);
            if (kept != m_idle.end()) {
                std::unique_ptr<Synth> synth = std::move(*kept);
                m_idle.erase(kept);
                return synth;
            }
            const auto queued = std::find_if(m_jobs.begin(), m_jobs.end(), [&](const Job& job) {
                return job.font == font && job.synth != nullptr;
            });
            if (queued != m_jobs.end()) {
                std::unique_ptr<Synth> synth = std::move(queued->synth);
                m_jobs.erase(queued);
                lock.unlock();
                silence(*synth);
                return synth;
            }
            if (!pending(font)) {
                break;
            }
            m_done.wait(lock);
        }
        lock.unlock();
        return load(font);
    }

    // Loads a synthesiser with `font` in the background and keeps it for the next file,
    // unless one is kept or on its way already. Returns at once.
    void loadAhead(const std::string& font) {
        const std::lock_guard lock(m_mutex);
        if (idle(font) == m_idle.end() && !pending(font)) {
            post({font, nullptr});
        }
    }

    // Keeps a synthesiser for the next file once it is silenced (two at most: one per window):
    // its notes are cut and a second is rendered, so its reverb has died away too (a few
    // milliseconds of work, where loading the soundfont again would take a hundred). Returns
    // at once.
    void give(std::unique_ptr<Synth> synth) {
        const std::lock_guard lock(m_mutex);
        std::string font = synth->font;
        post({std::move(font), std::move(synth)});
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

    // Work for the cache's thread: load `font` (no synthesiser) or silence `synth`.
    struct Job {
        std::string font;
        std::unique_ptr<Synth> synth;
    };

    // Under m_mutex.
    void post(Job job) {
        m_jobs.push_back(std::move(job));
        if (!m_worker.joinable()) {
            m_worker = std::thread([this] { work(); });
        }
        m_work.notify_all();
    }
    std::vector<std::unique_ptr<Synth>>::iterator idle(const std::string& font) {
        return std::find_if(m_idle.begin(), m_idle.end(),
                            [&](const auto& synth) { return synth->font == font; });
    }
    bool pending(const std::string& font) const {
        return m_working == font || std::any_of(m_jobs.begin(), m_jobs.end(),
                                                [&](const Job& job) { return job.font == font; });
    }

    void work() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_work.wait(lock, [&] { return m_quit || !m_jobs.empty(); });
            if (m_quit) {
                return;
            }
            Job job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_working = job.font;
            lock.unlock();
            if (job.synth != nullptr) {
                silence(*job.synth);
            } else {
                job.synth = load(job.font);
            }
            lock.lock();
            if (job.synth != nullptr && m_idle.size() < kKept) {
                m_idle.push_back(std::move(job.synth));
            }
            m_working.clear();
            m_done.notify_all();
        }
    }

    static void silence(Synth& synth) {
        fluid_synth_all_sounds_off(synth.synth, -1);
        fluid_synth_system_reset(synth.synth);
        std::vector<float> discard(2 * kMidiRate);
        fluid_synth_write_float(synth.synth, kMidiRate, discard.data(), 0, 2, discard.data(), 1, 2);
    }

    std::mutex m_mutex;
    std::condition_variable m_work; // to the cache's thread: a job or the end
    std::condition_variable m_done; // from it: a job is done
    std::vector<std::unique_ptr<Synth>> m_idle;
    std::deque<Job> m_jobs;
    std::string m_working; // the font of the job in hand, empty when none
    bool m_quit = false;
    std::thread m_worker;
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

SynthCache& SharedSynthCache() {
    static SynthCache cache;
    return cache;
}

// Renders a MIDI file live with fluidsynth, sample-timed by the frames it is asked for.
class MidiDecoder final : public Decoder {
public:
    static constexpr int kRate = kMidiRate;

    MidiDecoder(const std::string& fileName, const std::vector<std::string>& soundFonts) {
        SilenceFluidsynth();
        const std::string invalid = Quoted(fileName) + " is not a valid MIDI file";
        std::error_code error;
        const auto size = std::filesystem::file_size(fileName, error);
        if (error || size > kMaxMidiBytes) {
            throw Error(invalid + (error ? "" : " (it is too large)"));
        }
        std::ifstream stream(fileName, std::ios::binary);
        m_bytes.resize(static_cast<std::size_t>(size));
        stream.read(m_bytes.data(), static_cast<std::streamsize>(size));
        if (stream.gcount() != static_cast<std::streamsize>(size)) {
            throw Error("Cannot read " + Quoted(fileName));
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
            throw Error("Cannot play " + Quoted(fileName) +
                        ": no soundfont installed (install timgm6mb-soundfont or "
                        "fluid-soundfont-gm)");
        }

        m_owned = SharedSynthCache().take(*font);
        if (m_owned == nullptr) {
            throw Error("Cannot play " + Quoted(fileName) + ": the soundfont " + Quoted(*font) +
                        " cannot be loaded");
        }
        m_synth = m_owned->synth;
        if (!startPlayer(0) || !preroll()) {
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
        std::size_t done = 0;
        if (prerollHolds(m_frame)) {
            const auto copied = static_cast<std::size_t>(
                std::min<std::int64_t>(static_cast<std::int64_t>(frames), m_prerolled - m_frame));
            std::copy_n(m_preroll.begin() + 2 * m_frame, 2 * copied, out);
            m_frame += static_cast<std::int64_t>(copied);
            done = copied;
        }
        const auto count = static_cast<int>(
            std::min<std::int64_t>(static_cast<std::int64_t>(frames - done), m_length - m_frame));
        if (count > 0) {
            float* rest = out + 2 * done;
            if (fluid_synth_write_float(m_synth, count, rest, 0, 2, rest, 1, 2) != FLUID_OK) {
                return done;
            }
            m_frame += count;
            m_synthFrame = m_frame;
            done += static_cast<std::size_t>(count);
        }
        return done;
    }

    void seek(std::int64_t frame) override {
        if (prerollHolds(frame) ||
            (frame == m_synthFrame && m_synthFrame == m_frame && m_synthFrame == m_startFrame)) {
            m_frame = frame; // already there: playing from the start after opening costs nothing
            return;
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
        m_synthFrame = frame;
        m_startFrame = frame;
        m_prerolled = 0;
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

    // Renders the first frames of the song right after opening, so the decoding thread finds
    // them ready when the song is played at once: play() waits only for that thread to copy.
    bool preroll() {
        m_prerolled = std::min<std::int64_t>(kPrerollFrames, m_length);
        m_preroll.resize(2 * static_cast<std::size_t>(m_prerolled));
        if (m_prerolled > 0 &&
            fluid_synth_write_float(m_synth, static_cast<int>(m_prerolled), m_preroll.data(), 0, 2,
                                    m_preroll.data(), 1, 2) != FLUID_OK) {
            return false;
        }
        m_synthFrame = m_prerolled;
        return true;
    }

    // Whether the frames from `frame` up to where the synthesiser stands are those rendered
    // after opening.
    bool prerollHolds(std::int64_t frame) const noexcept {
        return m_startFrame == 0 && m_synthFrame == m_prerolled && frame < m_prerolled;
    }

    // The synthesiser goes back to the cache for the next file.
    void release() noexcept {
        if (m_player != nullptr) {
            delete_fluid_player(m_player);
        }
        m_player = nullptr;
        m_synth = nullptr;
        if (m_owned != nullptr) {
            SharedSynthCache().give(std::move(m_owned));
        }
    }

    std::vector<char> m_bytes;
    MidiFile m_midi;
    std::int64_t m_length = 0;
    std::int64_t m_frame = 0;      // the frame read() gives next
    std::int64_t m_synthFrame = 0; // the frame the synthesiser renders next
    std::int64_t m_startFrame = 0; // where the player was started
    // The first frames of the song, rendered on opening (stereo).
    static constexpr std::int64_t kPrerollFrames = 4096;
    std::vector<float> m_preroll;
    std::int64_t m_prerolled = 0;
    std::unique_ptr<Synth> m_owned;
    fluid_synth_t* m_synth = nullptr;
    fluid_player_t* m_player = nullptr;
};

} // namespace

std::unique_ptr<Decoder> OpenMidi(const std::string& fileName,
                                  const std::vector<std::string>& soundFonts) {
    return std::make_unique<MidiDecoder>(fileName, soundFonts);
}

} // namespace zuvalo::decoders

namespace zuvalo {

void LoadSoundFontAhead(const std::vector<std::string>& soundFonts) {
    if (const std::string* font = decoders::FirstSoundFont(soundFonts)) {
        decoders::SilenceFluidsynth();
        decoders::SharedSynthCache().loadAhead(*font);
    }
}

} // namespace zuvalo
