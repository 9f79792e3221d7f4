#pragma once

#include <cstdint>

namespace zuvalo {

// How long a note takes to rise from the bottom of the playing surface to its receptor, in ms:
// the previewer releases each note this long before its time, and a note of a chart earlier
// than this cannot rise the whole way.
inline constexpr std::int32_t kNoteLeadTimeMs = 3050;

} // namespace zuvalo
