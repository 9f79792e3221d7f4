/*
 * Finds a take's music by swapping the step extension of the chart's path for the sidecar's and
 * parsing that small file if it can be read.
 */
#include "editor/TakeMusic.h"

#include "journal/TakeFolder.h"
#include "journal/TakeSidecar.h"

namespace zuvalo::editor {

std::string TakeMusicFile(const std::string& chartPath) {
    const std::string_view steps = journal::kStepsExtension;
    // The sizes are compared first because the unsigned subtraction below would wrap round for a
    // shorter path. A path that is nothing but the extension is turned away too.
    if (chartPath.size() <= steps.size() ||
        chartPath.compare(chartPath.size() - steps.size(), steps.size(), steps) != 0) {
        return {};
    }
    const std::string sidecar = chartPath.substr(0, chartPath.size() - steps.size()) +
                                std::string(journal::kSidecarExtension);
    const auto text = journal::ReadSmallFile(sidecar);
    return text ? journal::ParseTakeSidecar(*text).music : std::string();
}

} // namespace zuvalo::editor
