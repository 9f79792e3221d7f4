#pragma once

#include <string>

namespace zuvalo::editor {

// The music file a take of the take journal was recorded to, from its sidecar ("NAME.take"
// beside the step file "NAME.zvl"), so a take opens with its music as a chart would with one
// chosen. Empty when the chart has no sidecar or the sidecar names no music. Any thread.
std::string TakeMusicFile(const std::string& chartPath);

} // namespace zuvalo::editor
