#pragma once

// The takes folder: where every recording is kept as it is captured.
//
//   $XDG_STATE_HOME/zuvalo-stepgen/takes/      (default ~/.local/state/zuvalo-stepgen/takes/)
//     20261215-160503-123_My_Song.zvl          the take's steps, an ordinary step file
//     20261215-160503-123_My_Song.take         its sidecar (TakeSidecar.h)
//
// A take's name is its start time in UTC (year, month, day, '-', hours, minutes, seconds, '-',
// milliseconds), '_', and the music file's base name without its extension made safe
// (TakeBaseName); a second take of the same name in the same millisecond gets "~2", "~3", ...
// after the base name. Names sort by start time. The folder is private to the user (0700).
// The step file holds the take's step lines, each followed by CR LF, as they were pressed: the
// last up to 100 ms of them may be missing when the program was killed mid-take.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace zuvalo::journal {

// The program's folder `leaf` among the user's state for the given environment values (either
// may be null): under XDG_STATE_HOME when it is an absolute path, else under HOME's .local/state,
// then zuvalo-stepgen/`leaf`. Empty when neither gives one.
std::string StateFolder(const char* xdgStateHome, const char* home, std::string_view leaf);

// The takes folder: StateFolder(..., "takes").
std::string TakesFolder(const char* xdgStateHome, const char* home);

// Creates `folder` and any missing parents, the new ones private to the user, and makes
// `folder` itself 0700. Returns 0 or the errno value of the failure.
int MakeTakesFolder(const std::string& folder);

// The music file's base name, safe as part of a file name: no extension, only ASCII letters,
// digits and '-' kept, every other run of bytes (slashes, dots, spaces, control characters,
// other scripts) one '_', none at either end, at most kMaxBaseBytes bytes; "take" when nothing
// is left (or `fallback` when given).
std::string TakeBaseName(std::string_view musicFile, std::string_view fallback = "take");
inline constexpr std::size_t kMaxBaseBytes = 48;

// The name's time part for a start at `start`: "20261215-160503-123".
std::string TakeTimeStamp(std::chrono::system_clock::time_point start);

// The same instant as the sidecar writes it: "2026-12-15T16:05:03.123Z".
std::string TakeStartText(std::chrono::system_clock::time_point start);

// The file name (no folder) of a take: stamp, '_', base, "~<n>" for n > 1, `extension`.
std::string TakeFileName(std::string_view stamp, std::string_view base, int n,
                         std::string_view extension);

// The takes' step file names in `folder` (no folder part), newest first. Returns 0 or the errno
// value of the failure to read the folder.
int TakeStepFileNames(const std::string& folder, std::vector<std::string>& names);

// The names in `folder` (no folder part) that end in `extension` and do not begin with a dot,
// newest first for names that begin with their start time. Returns 0 or the errno value of the
// failure to read the folder.
int FileNamesEndingIn(const std::string& folder, std::string_view extension,
                      std::vector<std::string>& names);

inline constexpr std::string_view kStepsExtension = ".zvl";
inline constexpr std::string_view kSidecarExtension = ".take";

} // namespace zuvalo::journal
