#pragma once

#include "journal/TakeFolder.h"
#include "journal/TakeSidecar.h"
#include "stepdata/StepFile.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace zuvalo::fakes {

// Writes one kept take straight into a takes folder (made when missing) as the journal leaves
// it: "<stem>.zvl" with `steps`, and "<stem>.take" with `sidecar` (any bytes: a damaged one
// too; nothing: no sidecar). Returns the step file's path.
inline std::string WriteScratchTake(const std::string& folder, const std::string& stem,
                                    const StepList& steps,
                                    const std::optional<std::string>& sidecar) {
    std::filesystem::create_directories(folder);
    const std::string path = folder + '/' + stem + std::string(journal::kStepsExtension);
    SaveStepFile(steps, path);
    if (sidecar) {
        std::ofstream(folder + '/' + stem + std::string(journal::kSidecarExtension),
                      std::ios::binary)
            << *sidecar;
    }
    return path;
}

// A sidecar as the journal writes it.
inline std::string ScratchSidecar(const std::string& music, const std::string& started,
                                  journal::TakeEnd ended, const std::string& saved = {}) {
    journal::TakeSidecar sidecar;
    sidecar.music = music;
    sidecar.started = started;
    sidecar.ended = ended;
    sidecar.saved = saved;
    return journal::FormatTakeSidecar(sidecar);
}

} // namespace zuvalo::fakes
