// make_tempo_set OUT_DIR SOUNDFONT MIDI_DIR [MODULE...]: writes the tempo evaluation set, each
// made track as a wav with its tempo map, its beats and a simulated take (a step file) beside
// it, each tracker module as a wav with its rows (as the map and the beats) and its notes'
// attacks (NAME.attacks), and OUT_DIR/set.tsv listing them. Every other track of a kind is
// kept for reporting only (the `half` column), the rest is used while tuning.
#include "ModuleTracks.h"
#include "TrackWriter.h"
#include "fakes/SimulatedTake.h"
#include "stepdata/Lanes.h"
#include "stepdata/StepFile.h"
#include "stepdata/StepLine.h"

#include <fluidsynth.h>

#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <map>
#include <random>
#include <string>

namespace {
// A module is played once through, at most this long.
constexpr double kModuleSeconds = 180;
} // namespace

int main(int argc, char** argv) {
    using namespace zuvalo::temposet;
    if (argc < 4) {
        std::fprintf(stderr, "usage: make_tempo_set OUT_DIR SOUNDFONT MIDI_DIR [MODULE...]\n");
        return 2;
    }
    const std::string out = argv[1];
    const std::string soundfont = argv[2];
    const std::string midiDir = argv[3];
    // The compositions ask for a few drum kits the small soundfont lacks; it plays its standard
    // kit instead, which is all the set needs.
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    try {
        std::ofstream index(out + "/set.tsv");
        index << "# track\tkind\ttolerance_ms\tseconds\tsegments\ttake_lateness_ms\thalf\n";
        std::map<std::string, int> ofKind;
        // Every other track of each kind is only reported, never looked at while tuning.
        const auto half = [&ofKind](const std::string& kind) {
            return ofKind[kind]++ % 2 == 0 ? "tuned" : "reported";
        };
        std::mt19937 takeRandom(1);
        std::uniform_real_distribution<double> lateness(0.0, 40.0);
        // Writes NAME.zvl, a take played along the track's grid, and lists the track.
        const auto list = [&](const std::string& name, const char* kind, const Truth& truth,
                              std::size_t samples) {
            const double seconds = static_cast<double>(samples) / kSampleRate;
            zuvalo::fakes::TakeShape shape;
            shape.bpm = truth.segments[0].bpm;
            shape.firstBeatMs = truth.segments[0].beatMs;
            shape.seconds = seconds - shape.firstBeatMs / 1000.0;
            shape.latenessMs = lateness(takeRandom);
            if (truth.segments.size() > 1) {
                shape.changeAtBeat = static_cast<int>(std::lround(
                    (truth.segments[1].beatMs - shape.firstBeatMs) * shape.bpm / 60000.0));
                shape.changedBpm = truth.segments[1].bpm;
            }
            const zuvalo::fakes::SimulatedTake take =
                zuvalo::fakes::SimulateTake(shape, static_cast<std::uint32_t>(takeRandom()));
            zuvalo::StepList steps;
            for (std::size_t i = 0; i < take.timesMs.size(); ++i) {
                steps.push_back(zuvalo::FormatStepLine(zuvalo::kLanes[i % zuvalo::kLanes.size()],
                                                       take.timesMs[i]));
            }
            zuvalo::SaveStepFile(steps, out + "/" + name + ".zvl");
            index << name << '\t' << kind << '\t' << truth.toleranceMs << '\t' << seconds << '\t'
                  << truth.segments.size() << '\t' << shape.latenessMs << '\t' << half(kind)
                  << '\n';
        };
        SoundBank bank(soundfont);
        unsigned seed = 1;
        for (const TrackSpec& spec : WrittenTracks()) {
            const auto length = static_cast<std::int64_t>(spec.seconds * kSampleRate);
            std::vector<float> mono = MixNotes(WrittenNotes(spec), bank, length);
            Master(mono, spec.noiseDb, seed++);
            const Truth truth = WrittenTruth(spec);
            WriteTrack(out, spec.name, mono, truth);
            list(spec.name, "written", truth, mono.size());
        }
        for (const MidiExcerpt& excerpt : MidiExcerpts()) {
            RenderedExcerpt track =
                RenderMidiExcerpt(midiDir + "/" + excerpt.file, excerpt, soundfont);
            Master(track.mono, -1000, 0);
            const std::string name = "m_" + excerpt.file.substr(0, excerpt.file.rfind('.'));
            WriteTrack(out, name, track.mono, track.truth);
            list(name, "midi", track.truth, track.mono.size());
        }
#ifndef ZUVALO_TEMPOSET_MODULES
        if (argc > 4) {
            throw std::runtime_error(
                "built without libopenmpt: no modules (install-deps.sh --bench)");
        }
#else
        for (int a = 4; a < argc; ++a) {
            const std::string path = argv[a];
            const std::string file = path.substr(path.rfind('/') + 1);
            const std::string name = "r_" + file.substr(0, file.rfind('.'));
            RenderedModule module = RenderModule(path, kModuleSeconds);
            const Truth truth = ModuleTruth(module);
            Master(module.mono, -1000, 0);
            WriteTrack(out, name, module.mono, truth);
            std::ofstream attacks(out + "/" + name + ".attacks");
            attacks << "# the first audible sample of every note on a row, ms from the start\n";
            for (const std::int64_t at : module.attacks) {
                char line[32];
                std::snprintf(line, sizeof line, "%.4f\n",
                              static_cast<double>(at) * 1000.0 / kSampleRate);
                attacks << line;
            }
            if (!attacks.flush()) {
                throw std::runtime_error("cannot write " + out + "/" + name + ".attacks");
            }
            // No take: a module does not say how many rows make the beat an author would tap.
            index << name << "\tmodule\t" << truth.toleranceMs << '\t'
                  << static_cast<double>(module.mono.size()) / kSampleRate << '\t'
                  << truth.segments.size() << "\t-\t" << half("module") << '\n';
        }
#endif
        if (!index.flush()) {
            throw std::runtime_error("cannot write " + out + "/set.tsv");
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_tempo_set: %s\n", error.what());
        return 1;
    }
    return 0;
}
