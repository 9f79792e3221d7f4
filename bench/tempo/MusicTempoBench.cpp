// The tempo finder on the evaluation set (scripts/tempo-bench-set.sh): our finder, aubio's
// tempo tracker, Queen Mary's TempoTrackV2 and SoundTouch's BPMDetect on the same tracks in the
// same run, all scored by the rules in TempoScore.h. Prints the figures and a table of every
// track (also written to $ZUVALO_BENCH_DIR/tempo-tracks.txt). Every figure is also given for
// each half of the set: `.tuned` (looked at while tuning) and `.reported` (only reported).
#include "TempoPeers.h"
#include "TempoScore.h"
#include "analysis/MusicSamples.h"
#include "analysis/Onsets.h"
#include "analysis/TempoFinder.h"
#include "media/BenchSupport.h"
#include "tempo/TempoChoice.h"

#include <sndfile.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zuvalo::bench {
namespace {

std::string SetDir() {
    const char* dir = std::getenv("ZUVALO_TEMPO_SET");
    return dir != nullptr ? dir : ZUVALO_TEMPO_SET;
}

// The lines of a file that are not comments.
std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error("cannot read " + path +
                                 " (make it with scripts/tempo-bench-set.sh)");
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#') {
            lines.push_back(line);
        }
    }
    return lines;
}

std::vector<KnownTrack> ReadSet(const std::string& dir) {
    std::vector<KnownTrack> tracks;
    for (const std::string& line : Lines(dir + "/set.tsv")) {
        std::istringstream fields(line);
        KnownTrack track;
        std::string seconds, segments, lateness, half;
        fields >> track.name >> track.kind >> track.toleranceMs >> seconds >> segments >>
            lateness >> half;
        track.reported = half == "reported";
        for (const std::string& segment : Lines(dir + "/" + track.name + ".tempo")) {
            std::istringstream values(segment);
            tempo::TempoSegment s;
            values >> s.beatMs >> s.bpm >> s.beatsPerBar;
            track.segments.push_back(s);
        }
        for (const std::string& beat : Lines(dir + "/" + track.name + ".beats")) {
            track.beatsMs.push_back(std::stod(beat));
        }
        if (track.kind == "module") {
            for (const std::string& attack : Lines(dir + "/" + track.name + ".attacks")) {
                track.attacksMs.push_back(std::stod(attack));
            }
        }
        tracks.push_back(std::move(track));
    }
    return tracks;
}

struct Samples {
    std::vector<float> mono;
    int rate = 0;
};

// A track of the set as its samples (the set is mono).
Samples ReadWav(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr || info.channels != 1) {
        throw std::runtime_error("cannot read " + path + " as one channel");
    }
    Samples samples;
    samples.rate = info.samplerate;
    samples.mono.resize(static_cast<std::size_t>(info.frames));
    sf_readf_float(file, samples.mono.data(), info.frames);
    sf_close(file);
    return samples;
}

// What our finder takes: a track's onsets and its length.
struct OurInput {
    std::vector<analysis::Onset> onsets;
    double durationMs = 0;
};

OurInput OurOnsets(const std::string& path) {
    const analysis::MusicSamples music = analysis::DecodeMusic(path);
    const double durationMs =
        static_cast<double>(music.mono.size()) * 1000.0 / std::max(music.sampleRate, 1);
    // While tuning the finder, ZUVALO_TEMPO_ONSETS names a folder where each track's onsets are
    // kept after the first run, so a run is the finder alone.
    std::vector<analysis::Onset> onsets;
    const char* cache = std::getenv("ZUVALO_TEMPO_ONSETS");
    const std::string kept =
        cache != nullptr ? std::string(cache) + "/" + path.substr(path.rfind('/') + 1) + ".onsets"
                         : std::string();
    if (std::ifstream in(kept); cache != nullptr && in) {
        for (analysis::Onset onset; in >> onset.ms >> onset.strength >> onset.low;) {
            onsets.push_back(onset);
        }
    } else {
        onsets = analysis::FindOnsets(music);
        if (cache != nullptr) {
            std::ofstream out(kept);
            out.precision(17);
            for (const analysis::Onset& onset : onsets) {
                out << onset.ms << ' ' << onset.strength << ' ' << onset.low << '\n';
            }
        }
    }
    return {std::move(onsets), durationMs};
}

// The note times of a take the set keeps beside a track (NAME.zvl, `L 1520` a line).
std::vector<std::int32_t> TakeNotes(const std::string& path) {
    std::vector<std::int32_t> notes;
    std::ifstream in(path);
    for (std::string lane, time; in >> lane >> time;) {
        notes.push_back(static_cast<std::int32_t>(std::stol(time)));
    }
    return notes;
}

std::string Describe(const TempoMap& map) {
    if (map.empty()) {
        return "-";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", map[0].bpm);
    std::string out = text;
    for (std::size_t k = 1; k < map.size(); ++k) {
        std::snprintf(text, sizeof text, ">%.3f@%.0f", map[k].bpm, map[k].beatMs);
        out += text;
    }
    return out;
}

// One method's cell of the table: the map, the grid's distance from the middle beat, and
// E (exact), O (right at twice or half), b (tempo right, grid off the beat), x (wrong),
// C (the change found).
std::string Cell(const TempoMap& map, const Verdict& v) {
    if (map.empty()) {
        return "- nothing found";
    }
    char text[96];
    std::snprintf(text, sizeof text, "%s %+.1fms %s%s", Describe(map).c_str(), v.phaseMs,
                  v.exact      ? "E"
                  : v.octave   ? "O"
                  : v.bpmRight ? "b"
                               : "x",
                  v.changeFound ? "C" : "");
    return text;
}

// A module's cell: the map, the beat in cycles of rows, the grid line less the nearest attack,
// and G (grid right), r (a whole number of rows a beat, the lines off the attacks), x (wrong).
std::string ModuleCell(const TempoMap& map, const ModuleVerdict& v) {
    if (map.empty()) {
        return "- nothing found";
    }
    char text[96];
    std::snprintf(text, sizeof text, "%s %gc %+.1fms %s", Describe(map).c_str(), v.cycles,
                  v.phaseMs,
                  v.grid   ? "G"
                  : v.rows ? "r"
                           : "x");
    return text;
}

// A share of tracks right: how many were counted and how many of them right.
struct Tally {
    int right = 0;
    int count = 0;
};

struct Method {
    Method(std::string name, std::function<TempoMap(const std::string&, const Samples&)> finder)
        : key(std::move(name))
        , find(std::move(finder)) {}

    std::string key; // the figure name's suffix, empty for ours
    std::function<TempoMap(const std::string&, const Samples&)> find;
    std::map<std::string, Tally> tallies; // by figure name
    double seconds = 0;

    // Counts `track` in the figure `name` (a percentage), over the whole set and its half.
    void count(const std::string& name, const KnownTrack& track, bool right) {
        for (const std::string& figure : {name, name + (track.reported ? ".reported" : ".tuned")}) {
            Tally& tally = tallies[figure];
            tally.right += right ? 1 : 0;
            ++tally.count;
        }
    }
};

// Scores `found` for `track` into `method`'s figures and gives the track's cell of the table.
// With `candidates` (ours), the made tracks are also chosen for with their simulated take.
std::string Count(Method& method, const KnownTrack& track, const TempoMap& found,
                  const std::vector<TempoMap>* candidates, const std::string& dir) {
    if (track.kind == "module") {
        const ModuleVerdict v = ScoreModule(track, found);
        if (SteadyModule(track)) {
            method.count("tempo.real_found_pct", track, v.given);
        }
        method.count("tempo.real_grid_pct", track, v.grid);
        method.count("tempo.real_rows_pct", track, v.rows);
        return ModuleCell(found, v);
    }
    const Verdict v = Score(track, found);
    method.count("tempo.exact_pct", track, v.exact);
    method.count("tempo.octave_pct", track, v.octave);
    method.count("tempo.bpm_pct", track, v.bpmRight);
    if (track.segments.size() == 2) {
        method.count("tempo.changes_found_pct", track, v.changeFound);
    }
    if (candidates != nullptr) {
        // The music with its simulated take, chosen as the editor and --tempo do.
        const std::vector<std::int32_t> take = TakeNotes(dir + "/" + track.name + ".zvl");
        const TempoMap chosen = tempo::ChooseTempoForChart(*candidates, take).chosen;
        const bool exact = Score(track, chosen).exact;
        method.count("tempo.exact_pct.with_take", track, exact);
        // With the take: T exact, t not.
        return Cell(found, v) + (exact ? " T" : " t");
    }
    return Cell(found, v);
}

// Our maps and candidates from the finder's answer.
TempoMap OurMap(const std::optional<analysis::TempoFound>& found,
                std::vector<TempoMap>& candidates) {
    candidates.clear();
    if (found) {
        candidates.push_back(found->segments);
        candidates.insert(candidates.end(), found->alternatives.begin(), found->alternatives.end());
    }
    return found ? found->segments : TempoMap{};
}

// The figures each rule of the finder is judged by, in the ablation table.
constexpr std::array<const char*, 7> kRuleFigures = {"tempo.exact_pct",
                                                     "tempo.octave_pct",
                                                     "tempo.exact_pct.with_take",
                                                     "tempo.changes_found_pct",
                                                     "tempo.real_found_pct",
                                                     "tempo.real_grid_pct",
                                                     "tempo.real_grid_pct.reported"};

// Every rule of the finder switched off in turn on the whole set: a markdown table of each
// figure with the rule off, less the figure with every rule on (points).
std::string Ablation(const std::vector<KnownTrack>& tracks, const std::vector<OurInput>& inputs,
                     const std::string& dir, const Method& all) {
    std::ostringstream table;
    table << "| rule switched off |";
    for (const char* figure : kRuleFigures) {
        table << " `" << (figure + std::strlen("tempo.")) << "` |";
    }
    table << "\n|---|";
    for (std::size_t k = 0; k < kRuleFigures.size(); ++k) {
        table << "---|";
    }
    const auto percent = [](const Method& m, const char* figure) {
        const auto it = m.tallies.find(figure);
        return it == m.tallies.end() || it->second.count == 0
                   ? 0.0
                   : 100.0 * it->second.right / it->second.count;
    };
    table << "\n| none (all on) |";
    for (const char* figure : kRuleFigures) {
        char cell[32];
        std::snprintf(cell, sizeof cell, " %.1f |", percent(all, figure));
        table << cell;
    }
    for (const analysis::TempoRuleInfo& rule : analysis::TempoRules()) {
        analysis::TempoSettings settings;
        settings.without(rule.rule);
        Method off("", nullptr);
        std::vector<TempoMap> candidates;
        for (std::size_t t = 0; t < tracks.size(); ++t) {
            const TempoMap found = OurMap(
                analysis::FindTempo(inputs[t].onsets, inputs[t].durationMs, settings), candidates);
            Count(off, tracks[t], found, &candidates, dir);
        }
        table << "\n| `" << rule.name << "` |";
        for (const char* figure : kRuleFigures) {
            char cell[32];
            const double change = percent(off, figure) - percent(all, figure);
            std::snprintf(cell, sizeof cell, std::abs(change) < 0.05 ? " 0 |" : " %+.1f |", change);
            table << cell;
        }
    }
    table << "\n";
    return table.str();
}

// Puts `table` into the file at `path` between its ablation markers, when it has them.
void WriteIntoDoc(const std::string& path, const std::string& table) {
    const std::string begin = "<!-- ablation: written by bench_tempo_music -->\n";
    const std::string end = "<!-- end of ablation -->";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string doc = text.str();
    const std::size_t from = doc.find(begin);
    const std::size_t to = doc.find(end);
    if (!in || from == std::string::npos || to == std::string::npos || to < from) {
        std::fprintf(stderr, "bench_tempo_music: no ablation markers in %s\n", path.c_str());
        return;
    }
    doc.replace(from + begin.size(), to - from - begin.size(), table);
    const std::string temporary = path + ".new";
    if (std::ofstream out(temporary); !(out << doc) || !out.flush()) {
        std::fprintf(stderr, "bench_tempo_music: cannot write %s\n", temporary.c_str());
        return;
    }
    std::rename(temporary.c_str(), path.c_str());
}

} // namespace
} // namespace zuvalo::bench

int main() {
    using namespace zuvalo::bench;
    Figures figures("bench_tempo_music");
    try {
        const std::string dir = SetDir();
        const std::vector<KnownTrack> tracks = ReadSet(dir);
        // Our candidates for the track last found, for choosing among them with its take, and
        // every track's onsets, for finding again with a rule off.
        std::vector<TempoMap> ourCandidates;
        std::vector<OurInput> ourInputs;
        std::array<Method, 4> methods = {{
            {"",
             [&](const std::string& path, const Samples&) {
                 ourInputs.emplace_back(); // empty when the track cannot be read
                 ourInputs.back() = OurOnsets(path);
                 return OurMap(zuvalo::analysis::FindTempo(ourInputs.back().onsets,
                                                           ourInputs.back().durationMs),
                               ourCandidates);
             }},
            {"aubio",
             [](const std::string&, const Samples& s) {
                 return AubioTempo(s.mono, s.rate);
             }},
            {"qm",
             [](const std::string&, const Samples& s) {
                 return QmTempo(s.mono, s.rate);
             }},
            {"soundtouch",
             [](const std::string&, const Samples& s) {
                 return SoundTouchTempo(s.mono, s.rate);
             }},
        }};
        std::ostringstream table;
        char row[512];
        std::snprintf(row, sizeof row, "%-28s %-22s %-34s %-26s %-26s %-26s\n", "track", "truth",
                      "ours", "aubio", "qm", "soundtouch");
        table << row;
        // ZUVALO_TEMPO_OURS_ONLY: the peers are skipped, and so are their figures (while tuning
        // the finder).
        const std::size_t runs =
            std::getenv("ZUVALO_TEMPO_OURS_ONLY") != nullptr ? 1 : methods.size();
        for (const KnownTrack& track : tracks) {
            const std::string path = dir + "/" + track.name + ".wav";
            const Samples samples = ReadWav(path);
            const bool module = track.kind == "module";
            std::array<std::string, 4> cells;
            for (std::size_t m = 0; m < runs; ++m) {
                const auto start = Clock::now();
                TempoMap found;
                try {
                    found = methods[m].find(path, samples);
                } catch (const std::exception& error) {
                    // Counted as nothing found; the rest of the set still runs.
                    std::fprintf(stderr, "bench_tempo_music: %s on %s: %s\n",
                                 m == 0 ? "ours" : methods[m].key.c_str(), track.name.c_str(),
                                 error.what());
                }
                methods[m].seconds += SecondsSince(start);
                cells[m] = Count(methods[m], track, found, m == 0 ? &ourCandidates : nullptr, dir);
            }
            std::string truth = Describe(track.segments);
            if (module) {
                // The longest stretch's row: its length and the rows in its cycle.
                const auto stretches = Stretches(track);
                std::size_t longest = 0;
                for (std::size_t k = 0; k < stretches.size(); ++k) {
                    if (stretches[k].second - stretches[k].first >
                        stretches[longest].second - stretches[longest].first) {
                        longest = k;
                    }
                }
                char text[64];
                std::snprintf(
                    text, sizeof text, "rows %.2fms/%d%s",
                    60000.0 / track.segments[longest].bpm / track.segments[longest].beatsPerBar,
                    track.segments[longest].beatsPerBar, SteadyModule(track) ? "" : " changing");
                truth = text;
            }
            std::snprintf(row, sizeof row, "%-28s %-22s %-34s %-26s %-26s %-26s\n",
                          (track.name + (track.reported ? "*" : "")).c_str(), truth.c_str(),
                          cells[0].c_str(), cells[1].c_str(), cells[2].c_str(), cells[3].c_str());
            table << row;
        }
        table << "\nE exact, O right at twice or half the tempo, b tempo right but the grid off "
                 "the beat, x wrong, C the change found;\nms: the nearest grid line less the "
                 "middle beat of the first segment (tolerance 2 ms written, 5 ms MIDI).\n"
                 "Modules (r_): G a whole number of row cycles a beat and a line on an attack, r "
                 "the rows right but the lines off the attacks;\nNc: the beat in cycles of rows, "
                 "ms: a line less the nearest attack. * the half only reported. T / t: with the "
                 "simulated take, exact / not.\n";
        std::fputs(table.str().c_str(), stdout);
        const char* out = std::getenv("ZUVALO_BENCH_DIR");
        std::ofstream(std::string(out != nullptr ? out : ".") + "/tempo-tracks.txt") << table.str();

        figures.set("tempo.tracks", static_cast<double>(tracks.size()));
        for (std::size_t k = 0; k < runs; ++k) {
            const Method& m = methods[k];
            const std::string suffix = m.key.empty() ? "" : "." + m.key;
            for (const auto& [name, tally] : m.tallies) {
                if (tally.count > 0 && (k == 0 || name.find("changes") == std::string::npos)) {
                    // The half's suffix after the method's: tempo.exact_pct.aubio.reported.
                    const auto half = name.find(".tuned") != std::string::npos      ? ".tuned"
                                      : name.find(".reported") != std::string::npos ? ".reported"
                                                                                    : "";
                    const std::string base = name.substr(0, name.size() - std::strlen(half));
                    figures.set(base + suffix + half, 100.0 * tally.right / tally.count);
                }
            }
            figures.set("tempo.set_seconds" + suffix, m.seconds);
        }
        // Each rule of the finder switched off in turn (ZUVALO_TEMPO_NO_ABLATION skips it while
        // tuning): printed, kept beside the figures and written into the evaluation notes.
        if (std::getenv("ZUVALO_TEMPO_NO_ABLATION") == nullptr &&
            ourInputs.size() == tracks.size()) {
            const std::string ablation = Ablation(tracks, ourInputs, dir, methods[0]);
            std::fputs(("\n" + ablation).c_str(), stdout);
            std::ofstream(std::string(out != nullptr ? out : ".") + "/tempo-ablation.md")
                << ablation;
            const char* doc = std::getenv("ZUVALO_TEMPO_DOC");
            WriteIntoDoc(doc != nullptr ? doc : ZUVALO_TEMPO_DOC, ablation);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_tempo_music: %s\n", error.what());
        return 1;
    }
    figures.write();
    return 0;
}
