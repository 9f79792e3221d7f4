// Plays a tracker module through libopenmpt for the evaluation set (only in make_tempo_set).
#include "ModuleTracks.h"

#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace zuvalo::temposet {

namespace {

// libopenmpt's note values: 1 to 120 are notes (above are note off, cut and fade).
constexpr std::uint8_t kLastNote = 120;
// A channel counts as silent before a note when it stayed below kAudible this long.
constexpr std::int64_t kQuietSamples = kSampleRate / 500;

// A row as it was played: the sample it starts on, and the pattern and row to look its notes up
// by. A pattern played twice gives its rows twice.
struct PlayedRow {
    std::int64_t start = 0;
    std::int32_t pattern = 0;
    std::int32_t row = 0;
};

// Every failure leaves here as a std::runtime_error naming the file, so callers need not know
// libopenmpt's exceptions.
std::unique_ptr<openmpt::module_ext> Open(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    try {
        auto module = std::make_unique<openmpt::module_ext>(in);
        // Play once: reading then returns 0 at the end, which is what stops the loops below.
        module->set_repeat_count(0);
        return module;
    } catch (const openmpt::exception& error) {
        throw std::runtime_error("libopenmpt cannot play " + path + ": " + error.what());
    }
}

// The module at `path` played with only `channel` sounding, `frames` samples long.
std::vector<float> Solo(const std::string& path, std::int32_t channel, std::size_t frames) {
    // A fresh instance starts from the beginning, so sample i here is the same moment as sample i
    // of the full mix.
    const auto module = Open(path);
    auto* interactive = static_cast<openmpt::ext::interactive*>(
        module->get_interface(openmpt::ext::interactive_id));
    if (interactive == nullptr) {
        throw std::runtime_error("libopenmpt cannot mute channels");
    }
    for (std::int32_t c = 0; c < module->get_num_channels(); ++c) {
        interactive->set_channel_mute_status(c, c != channel);
    }
    // Full length and zeroed: if the module stops early the rest is silence, and indexes taken
    // from the mix stay valid.
    std::vector<float> out(frames, 0.0f);
    std::size_t at = 0;
    while (at < frames) {
        const std::size_t got =
            module->read(kSampleRate, std::min<std::size_t>(4096, frames - at), out.data() + at);
        if (got == 0) {
            break;
        }
        at += got;
    }
    return out;
}

} // namespace

// Plays the module once in full to find where each row starts, then looks up the notes of each
// channel and times them on that channel played alone. Throws when the file cannot be played or
// gives no rows, as with a limit of 0 seconds.
RenderedModule RenderModule(const std::string& path, double maxSeconds) {
    const auto module = Open(path);
    const auto limit = static_cast<std::int64_t>(maxSeconds * kSampleRate);
    RenderedModule out;
    std::vector<PlayedRow> rows;
    std::int32_t order = -1;
    std::int32_t row = -1;
    float sample = 0;
    // One sample per read, so that a row's start is known to the sample; larger blocks would blur
    // it.
    for (std::int64_t n = 0; n < limit; ++n) {
        // The row changes as its first tick starts: the sample just read is the row's first.
        if (module->read(kSampleRate, 1, &sample) == 0) {
            break;
        }
        out.mono.push_back(sample);
        // The order is compared too, since the next pattern may begin on the same row number.
        // Starting from -1 makes the first sample open a row.
        if (module->get_current_order() != order || module->get_current_row() != row) {
            order = module->get_current_order();
            row = module->get_current_row();
            rows.push_back({n, module->get_current_pattern(), row});
            out.rowStarts.push_back(n);
        }
    }
    for (std::int32_t channel = 0; channel < module->get_num_channels(); ++channel) {
        std::vector<float> solo;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const std::uint8_t note = module->get_pattern_row_channel_command(
                rows[r].pattern, rows[r].row, channel, openmpt::module::command_note);
            if (note == 0 || note > kLastNote) {
                continue;
            }
            // Playing a channel alone costs a whole run of the module, so it is done once, at the
            // channel's first note, and not for channels without notes.
            if (solo.empty()) {
                solo = Solo(path, channel, out.mono.size());
            }
            const std::int64_t start = rows[r].start;
            const std::int64_t end =
                r + 1 < rows.size() ? rows[r + 1].start : static_cast<std::int64_t>(solo.size());
            // At the very start of the module there is nothing to look back on, and the channel
            // counts as quiet.
            bool quiet = true;
            for (std::int64_t i = std::max<std::int64_t>(0, start - kQuietSamples); i < start;
                 ++i) {
                quiet = quiet && std::abs(solo[static_cast<std::size_t>(i)]) < kAudible;
            }
            // Over a sound still ringing, the level does not show where the new note begins, so
            // the row's start stands for it.
            if (!quiet) {
                out.attacks.push_back(start);
                continue;
            }
            // From silence, the attack is the first audible sample: for a row at 1000 first heard
            // at 1040, it is 1040. A note not heard before the next row adds none.
            for (std::int64_t i = start; i < end; ++i) {
                if (std::abs(solo[static_cast<std::size_t>(i)]) >= kAudible) {
                    out.attacks.push_back(i);
                    break;
                }
            }
        }
    }
    // Attacks were gathered channel by channel, so they are out of order and may coincide: 500,
    // 900, 500 becomes 500, 900.
    std::sort(out.attacks.begin(), out.attacks.end());
    out.attacks.erase(std::unique(out.attacks.begin(), out.attacks.end()), out.attacks.end());
    if (out.rowStarts.empty()) {
        throw std::runtime_error(path + " plays no rows");
    }
    return out;
}

} // namespace zuvalo::temposet
