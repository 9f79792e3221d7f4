#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zuvalo {

// A chart as text: step lines in order, each a string of single-byte characters.
using StepList = std::vector<std::string>;

// Writes bytes to an open file descriptor; the shape of POSIX write(2). Lets tests make the
// disk "fill up" after a number of bytes.
using WriteFunction = std::function<ssize_t(int fd, const void* data, std::size_t size)>;

// Writes the step file: every line followed by CR LF, nothing else. The file is written under a
// temporary name in the same folder, synced and then renamed over `fileName`, so a failure
// leaves any earlier file of that name exactly as it was. Throws Error with
// "Cannot create file "<full path>". <reason>" or "Stream write error".
void SaveStepFile(const StepList& list, const std::string& fileName);
void SaveStepFile(const StepList& list, const std::string& fileName, const WriteFunction& write);

// Replaces `list` with the lines of the file: CR LF, LF, CR each end a line, a NUL byte ends the
// text, nothing is trimmed. Throws Error("Cannot open file "<full path>". <reason>") and leaves
// `list` unchanged when the file cannot be read.
void LoadStepFile(const std::string& fileName, StepList& list);

// Splits step file bytes into lines by the rule above (exposed for tests and tools).
StepList SplitStepText(std::string_view bytes);

// The text of a system error code as the messages show it: trailing spaces, control
// characters and full stops removed.
std::string SystemErrorText(int errorCode);

// `fileName` expanded to a full path (not resolving links), as messages show it.
std::string FullPath(const std::string& fileName);

} // namespace zuvalo
