/*
 * Reads the kept takes back and turns them into table rows, a text list, a decision on how to open
 * one, or a step file under another name. ListTakes pairs each step file with the sidecar of the
 * same stem and notes problems in sidecar.failed instead of dropping the take. DescribeTake,
 * HowTakeOpens and FormatTakeList work from those entries. WriteTake lists the folder again and
 * counts in the order in which FormatTakeList numbers.
 */
#include "journal/TakeListing.h"

#include "base/Error.h"
#include "journal/TakeFolder.h"
#include "stepdata/StepFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace zuvalo::journal {
namespace {

// "2026-12-15T16:05:03.123Z" as "2026-12-15 16:05:03 UTC".
std::string ShownTime(const std::string& started) {
    // Only the length, the 'T' and the 'Z' are checked; text that fails this is returned as it
    // stands.
    if (started.size() == 24 && started[10] == 'T' && started.back() == 'Z') {
        return started.substr(0, 10) + ' ' + started.substr(11, 8) + " UTC";
    }
    return started.empty() ? std::string("(unknown)") : started;
}

// The start time a take's name begins with ("20261215-160503-123_...") as the sidecar writes it
// ("2026-12-15T16:05:03.123Z"); empty when the name does not begin with one.
std::string StartFromName(std::string_view name) {
    // '#' stands for a digit and '-' for itself. Only the shape is tested, so a month 13 passes.
    constexpr std::string_view kShape = "########-######-###";
    if (name.size() < kShape.size()) {
        return {};
    }
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        const bool digit = name[i] >= '0' && name[i] <= '9';
        if (kShape[i] == '#' ? !digit : name[i] != kShape[i]) {
            return {};
        }
    }
    const auto part = [name](std::size_t at, std::size_t size) {
        return std::string(name.substr(at, size));
    };
    // The offsets step over the hyphens at 8 and 15: hours start at 9, milliseconds at 16.
    return part(0, 4) + '-' + part(4, 2) + '-' + part(6, 2) + 'T' + part(9, 2) + ':' + part(11, 2) +
           ':' + part(13, 2) + '.' + part(16, 3) + 'Z';
}

} // namespace

std::vector<TakeEntry> ListTakes(const std::string& folder) {
    std::vector<TakeEntry> takes;
    std::vector<std::string> names;
    if (const int error = TakeStepFileNames(folder, names)) {
        // A folder that does not exist yet means no takes, not a failure; other errors are thrown.
        if (error == ENOENT) {
            return takes;
        }
        throw Error("Cannot read the takes folder \"" + folder + "\". " + SystemErrorText(error));
    }
    for (const std::string& name : names) {
        TakeEntry take;
        take.stepsPath = folder + '/' + name;
        // Cutting by length is sound because TakeStepFileNames returns only names that end in
        // kStepsExtension.
        const std::string stem =
            take.stepsPath.substr(0, take.stepsPath.size() - kStepsExtension.size());
        if (const auto text = ReadSmallFile(stem + std::string(kSidecarExtension))) {
            take.sidecar = ParseTakeSidecar(*text);
            // A sidecar without a start time counts as damaged, unless parsing already gave a
            // reason, which is kept.
            if (take.sidecar.started.empty() && take.sidecar.failed.empty()) {
                take.sidecar.failed = "damaged sidecar";
            }
        } else {
            take.sidecar.failed = "no sidecar";
        }
        // Must follow the check above: filling in the start from the name any earlier would hide a
        // damaged sidecar.
        if (take.sidecar.started.empty()) {
            take.sidecar.started = StartFromName(name);
        }
        // An unnamed music file is unknown rather than gone, so it is not marked.
        take.musicGone = !take.sidecar.music.empty() && !IsExistingFile(take.sidecar.music);
        // The whole step file is parsed just to count its lines. If that fails, the take stays
        // listed and this message replaces any note about the sidecar.
        try {
            StepList lines;
            LoadStepFile(take.stepsPath, lines);
            take.steps = lines.size();
        } catch (const Error& error) {
            take.sidecar.failed = error.what();
        }
        takes.push_back(std::move(take));
    }
    return takes;
}

TakeRow DescribeTake(const TakeEntry& take) {
    TakeRow row;
    row.started = ShownTime(take.sidecar.started);
    row.music = take.sidecar.music.empty() ? std::string("(unknown)") : take.sidecar.music;
    row.steps = std::to_string(take.steps);
    row.ended = TakeEndText(take.sidecar.ended);
    row.saved = take.sidecar.saved.empty() ? std::string("not saved") : take.sidecar.saved;
    if (take.musicGone) {
        row.note = "music file gone";
    }
    // Both remarks can apply: "music file gone; incomplete: damaged sidecar".
    if (!take.sidecar.failed.empty()) {
        row.note += (row.note.empty() ? "incomplete: " : "; incomplete: ") + take.sidecar.failed;
    }
    return row;
}

TakeOpening HowTakeOpens(const TakeEntry& take) {
    const std::string& music = take.sidecar.music;
    if (music.empty()) {
        return {{},
                "This take does not say which music file it was recorded to: it opens without "
                "music."};
    }
    // Checked at the time of the call, not taken from musicGone. An empty notice in the result
    // means there is nothing to tell the user.
    if (!IsExistingFile(music)) {
        return {{},
                "The music file \"" + music + "\" of this take is gone: it opens without music."};
    }
    return {music, {}};
}

std::string FormatTakeList(const std::string& folder, const std::vector<TakeEntry>& takes) {
    std::string text =
        "Takes kept in " + folder + (takes.empty() ? ": none\n" : ", newest first:\n");
    for (std::size_t i = 0; i < takes.size(); ++i) {
        const TakeEntry& take = takes[i];
        const TakeRow row = DescribeTake(take);
        char head[96];
        // snprintf cuts the head at 95 characters, which bounds an unusually long start text. The
        // file names have no such limit and are appended as strings.
        std::snprintf(head, sizeof head, "%3zu  %s  %6zu steps  %-13s  ", i + 1,
                      row.started.c_str(), take.steps, row.ended.c_str());
        text += head;
        text +=
            take.sidecar.music.empty() ? std::string("(music file unknown)") : take.sidecar.music;
        text += take.sidecar.saved.empty() ? "  (not saved)" : "  saved as " + take.sidecar.saved;
        if (!take.sidecar.failed.empty()) {
            text += "  [incomplete: " + take.sidecar.failed + "]";
        }
        text += '\n';
    }
    return text;
}

std::string WriteTake(const std::string& folder, long number, const std::string& outputName,
                      const std::function<void(StepList& lines)>& change) {
    const std::vector<TakeEntry> takes = ListTakes(folder);
    // Numbers start at 1 for the newest take. Testing for less than 1 first keeps negative values
    // away from the unsigned cast.
    if (number < 1 || static_cast<std::size_t>(number) > takes.size()) {
        throw Error("There is no take " + std::to_string(number) + " (" +
                    std::to_string(takes.size()) + " kept; see --takes)");
    }
    StepList lines;
    LoadStepFile(takes[static_cast<std::size_t>(number - 1)].stepsPath, lines);
    // `change` may be empty, and then the lines are written as loaded; otherwise it edits them in
    // memory before the save.
    if (change) {
        change(lines);
    }
    // The caller gets back the name actually written to, not the outputName it passed.
    const std::string fileName = StepFileNameFor(outputName);
    SaveStepFile(lines, fileName);
    return fileName;
}

} // namespace zuvalo::journal
