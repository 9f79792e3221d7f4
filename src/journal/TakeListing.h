#pragma once

#include "journal/TakeSidecar.h"

#include <cstddef>
#include <string>
#include <vector>

namespace zuvalo::journal {

// One kept take, as the listing shows it.
struct TakeEntry {
    std::string stepsPath; // the take's step file
    TakeSidecar sidecar;   // defaults where the sidecar is missing
    std::size_t steps = 0; // step lines in the step file
};

// The takes in `folder`, newest first. No folder: none. Throws Error when the folder cannot be
// read.
std::vector<TakeEntry> ListTakes(const std::string& folder);

// The listing `--takes` prints: the folder, then one line per take, numbered from 1 (newest):
// start time, steps, how it ended, the music file, and where it was saved or why it is
// incomplete.
std::string FormatTakeList(const std::string& folder, const std::vector<TakeEntry>& takes);

// Writes take `number` (1 = newest, as listed) as the step file `outputName` + ".zvl" (the
// recorder's picker appends it likewise), the way Save Steps writes one: atomically, replacing
// a file of that name. Returns the name written. Throws Error when there is no such take or it
// cannot be read or written.
std::string WriteTake(const std::string& folder, long number, const std::string& outputName);

} // namespace zuvalo::journal
