#pragma once

#include <cstdio>
#include <string>

namespace zuvalo::app {

// --convert IN OUT [--chart N]: reads the chart IN (the N-th six-lane chart when `chartNumber`
// is above 0) and writes it as OUT, each in the format of its name's ending. What the reading
// left out and what moved to fit OUT are said on `err`. Returns 0; or 1 with the reason on `err`
// and nothing written, and for a file of several six-lane charts without a number, their list on
// `out`.
int ConvertCommand(const std::string& input, const std::string& output, long chartNumber,
                   std::FILE* out, std::FILE* err);

} // namespace zuvalo::app
