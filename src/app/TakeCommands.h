#pragma once

#include <cstdio>
#include <string>

namespace zuvalo::app {

// --takes: prints the kept takes in `folder` on `out`. Returns the exit code: 0, or 1 with the
// reason on `err` when the folder cannot be read.
int ListTakesCommand(const std::string& folder, std::FILE* out, std::FILE* err);

// --take N --output FILE: writes take `number` as the step file FILE.zvl. Returns 0 and says
// where on `out`, or 1 with the reason on `err`.
int WriteTakeCommand(const std::string& folder, long number, const std::string& output,
                     std::FILE* out, std::FILE* err);

} // namespace zuvalo::app
