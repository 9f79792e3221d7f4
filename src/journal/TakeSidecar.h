#pragma once

// A take's sidecar, "<take>.take" beside "<take>.zvl": what the step file cannot hold. Text,
// one "key=value" line each, LF line ends, in this order; unknown keys are ignored on reading:
//
//   music=/home/me/Music/My Song.ogg      the music file as the recorder opened it
//   started=2026-12-15T16:05:03.123Z      when capture began, UTC
//   ended=Escape                          end of song | Escape | window closed | not ended
//   saved=/home/me/charts/song.zvl        only once Save Steps wrote this take
//   failed=No space left on device        only when the journal could not write it in full
//
// Values are bytes with '%', control characters and DEL written as %XX (hex), so a name with a
// line break stays on its line.

#include "journal/TakeLog.h"

#include <optional>
#include <string>

namespace zuvalo::journal {

struct TakeSidecar {
    std::string music;
    std::string started;
    TakeEnd ended = TakeEnd::NotEnded;
    std::string saved;  // empty: not saved
    std::string failed; // empty: written in full
};

// The sidecar's text.
std::string FormatTakeSidecar(const TakeSidecar& sidecar);

// Reads a sidecar's text; what is missing keeps its default.
TakeSidecar ParseTakeSidecar(std::string_view text);

// Writes `sidecar` as `path` by way of a temporary file renamed over it, synced first when
// `durable`. Returns 0 or the errno value of the failure.
int WriteTakeSidecar(const std::string& path, const TakeSidecar& sidecar, bool durable);

// Reads the whole of a small file; nothing when it cannot be read.
std::optional<std::string> ReadSmallFile(const std::string& path);

} // namespace zuvalo::journal
