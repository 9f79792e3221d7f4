#pragma once

#include "journal/TakeSidecar.h"
#include "stepdata/StepText.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace zuvalo::journal {

// One kept take, as the listing shows it.
struct TakeEntry {
    std::string stepsPath; // the take's step file
    // Defaults where the sidecar is missing or damaged, but the start time taken from the take's
    // name then; `failed` says what is missing.
    TakeSidecar sidecar;
    std::size_t steps = 0;  // step lines in the step file
    bool musicGone = false; // the sidecar names a music file that is no longer there
};

// The takes in `folder`, newest first: every take, whatever state its files are in. No folder:
// none. Throws Error when the folder cannot be read.
std::vector<TakeEntry> ListTakes(const std::string& folder);

// A take as the takes window shows it, one text per column.
struct TakeRow {
    std::string started; // "2026-12-15 16:05:03 UTC"
    std::string music;   // the music file; "(unknown)" when the sidecar does not say
    std::string steps;   // the number of steps
    std::string ended;   // how it ended: "end of song", "Escape", ...
    std::string saved;   // where Save Steps wrote it, or "not saved"
    std::string note;    // what is wrong with it ("music file gone; incomplete: ..."), or empty
};
TakeRow DescribeTake(const TakeEntry& take);

// How a take opens in the chart editor: with its music file while that is there, else without
// music and with a notice saying why. Looks at the music file now.
struct TakeOpening {
    std::string music;  // empty: open without music
    std::string notice; // empty: nothing to tell
};
TakeOpening HowTakeOpens(const TakeEntry& take);

// The listing `--takes` prints: the folder, then one line per take, numbered from 1 (newest):
// start time, steps, how it ended, the music file, and where it was saved or why it is
// incomplete.
std::string FormatTakeList(const std::string& folder, const std::vector<TakeEntry>& takes);

// Writes take `number` (1 = newest, as listed) as the step file `outputName` + ".zvl" (the
// recorder's picker appends it likewise), the way Save Steps writes one: atomically, replacing
// a file of that name. Returns the name written. Throws Error when there is no such take or it
// cannot be read or written.
// `change`, when given, changes the take's lines before they are written (and may throw Error to
// write nothing).
std::string WriteTake(const std::string& folder, long number, const std::string& outputName,
                      const std::function<void(StepList& lines)>& change = {});

} // namespace zuvalo::journal
