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
    if (started.size() == 24 && started[10] == 'T' && started.back() == 'Z') {
        return started.substr(0, 10) + ' ' + started.substr(11, 8) + " UTC";
    }
    return started.empty() ? std::string("(unknown)") : started;
}

} // namespace

std::vector<TakeEntry> ListTakes(const std::string& folder) {
    std::vector<TakeEntry> takes;
    std::vector<std::string> names;
    if (const int error = TakeStepFileNames(folder, names)) {
        if (error == ENOENT) {
            return takes;
        }
        throw Error("Cannot read the takes folder \"" + folder + "\". " + SystemErrorText(error));
    }
    for (const std::string& name : names) {
        TakeEntry take;
        take.stepsPath = folder + '/' + name;
        const std::string stem =
            take.stepsPath.substr(0, take.stepsPath.size() - kStepsExtension.size());
        if (const auto text = ReadSmallFile(stem + std::string(kSidecarExtension))) {
            take.sidecar = ParseTakeSidecar(*text);
        } else {
            take.sidecar.failed = "no sidecar";
        }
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

std::string FormatTakeList(const std::string& folder, const std::vector<TakeEntry>& takes) {
    std::string text =
        "Takes kept in " + folder + (takes.empty() ? ": none\n" : ", newest first:\n");
    for (std::size_t i = 0; i < takes.size(); ++i) {
        const TakeEntry& take = takes[i];
        char head[96];
        std::snprintf(head, sizeof head, "%3zu  %s  %6zu steps  %-13s  ", i + 1,
                      ShownTime(take.sidecar.started).c_str(), take.steps,
                      std::string(TakeEndText(take.sidecar.ended)).c_str());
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

std::string WriteTake(const std::string& folder, long number, const std::string& outputName) {
    const std::vector<TakeEntry> takes = ListTakes(folder);
    if (number < 1 || static_cast<std::size_t>(number) > takes.size()) {
        throw Error("There is no take " + std::to_string(number) + " (" +
                    std::to_string(takes.size()) + " kept; see --takes)");
    }
    StepList lines;
    LoadStepFile(takes[static_cast<std::size_t>(number - 1)].stepsPath, lines);
    const std::string fileName = StepFileNameFor(outputName);
    SaveStepFile(lines, fileName);
    return fileName;
}

} // namespace zuvalo::journal
