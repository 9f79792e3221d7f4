// make_tempo_set OUT_DIR SOUNDFONT MIDI_DIR: writes the tempo evaluation set, each track as a
// wav with its tempo map, its beats and a simulated take (a step file) beside it, and
// OUT_DIR/set.tsv listing them.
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
#include <random>
#include <string>

int main(int argc, char** argv) {
    using namespace zuvalo::temposet;
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_tempo_set OUT_DIR SOUNDFONT MIDI_DIR\n");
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
        index << "# track\tkind\ttolerance_ms\tseconds\tsegments\ttake_lateness_ms\n";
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
                  << truth.segments.size() << '\t' << shape.latenessMs << '\n';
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
        if (!index.flush()) {
            throw std::runtime_error("cannot write " + out + "/set.tsv");
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_tempo_set: %s\n", error.what());
        return 1;
    }
    return 0;
}
