#pragma once

#include "stepdata/StepText.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace zuvalo {

// The ending of step file names, without its dot.
inline constexpr std::string_view kStepFileSuffix = "zvl";

// The name the recorder saves to for a name chosen in its file dialog: the chosen name with
// ".zvl" appended, always (a chosen "song.zvl" becomes "song.zvl.zvl").
std::string StepFileNameFor(const std::string& chosen);

// Whether the name (the part after the last '/') is longer than ".zvl" and ends with it, in any
// case.
bool HasStepFileSuffix(const std::string& fileName);

// Whether `fileName` names an existing regular file (links followed). Never throws.
bool IsExistingFile(const std::string& fileName);

// Writes bytes to an open file descriptor; the shape of POSIX write(2). Lets tests make the
// disk "fill up" after a number of bytes.
using WriteFunction = std::function<ssize_t(int fd, const void* data, std::size_t size)>;

// Writes the step file: every line followed by CR LF, nothing else. The file is written under a
// temporary name in the same folder, synced and then renamed over `fileName`, so a failure
// leaves any earlier file of that name exactly as it was. A link is followed (a dangling one
// creates its target) and stays a link. Only a regular file is ever replaced: a folder, named
// pipe, device or socket of that name is refused. When the folder cannot take the temporary
// file but the existing file is writable, the file is rewritten in place instead, and put back
// as it was if that write fails. Throws Error with "Cannot create file "<full path>". <reason>"
// or "Stream write error".
void SaveStepFile(const StepList& list, const std::string& fileName);
void SaveStepFile(const StepList& list, const std::string& fileName, const WriteFunction& write);

// Writes `text` as it stands to `fileName` by the same rules as SaveStepFile (atomic, links
// followed, only a regular file replaced), for the other files kept beside a chart. An empty
// `write` is the system's own.
void SaveTextFile(const std::string& text, const std::string& fileName, const WriteFunction& write);

// Replaces `list` with the lines of the file (see StepTextSplitter). Only a regular file is read,
// and opening never waits (a named pipe without a writer fails at once). Throws
// Error("Cannot open file "<full path>". <reason>") and leaves `list` unchanged when the file
// cannot be read or its lines would take more than `maxBytes` of memory.
void LoadStepFile(const std::string& fileName, StepList& list,
                  std::size_t maxBytes = kMaxStepListBytes);

// The text of a system error code as the messages show it: trailing spaces, control
// characters and full stops removed.
std::string SystemErrorText(int errorCode);

// `fileName` expanded to a full path (not resolving links), as messages show it.
std::string FullPath(const std::string& fileName);

} // namespace zuvalo
