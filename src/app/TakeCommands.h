#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace zuvalo::app {

// --takes: prints the kept takes in `folder` on `out`. Returns the exit code: 0, or 1 with the
// reason on `err` when the folder cannot be read.
int ListTakesCommand(const std::string& folder, std::FILE* out, std::FILE* err);

// --take N --output FILE: writes take `number` as the step file FILE.zvl. Returns 0 and says
// where on `out`, or 1 with the reason on `err`.
int WriteTakeCommand(const std::string& folder, long number, const std::string& output,
                     std::FILE* out, std::FILE* err);

// --take N --output FILE --apply-offset: the same with the kept offset `offsetMs` taken off
// every note (whole ms), saying how many notes stopped at the edge of the time range. Without
// an offset kept nothing is written: 1, with what to do on `err`.
int WriteTakeWithOffsetCommand(const std::string& folder, long number, const std::string& output,
                               std::optional<double> offsetMs, std::FILE* out, std::FILE* err);

// --offset: prints the kept offset in whole ms ("23", "-8") or "none" on `out`. Returns 0.
int ShowOffsetCommand(std::optional<double> offsetMs, std::FILE* out);

} // namespace zuvalo::app
