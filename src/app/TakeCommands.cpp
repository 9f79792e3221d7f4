/*
 * Runs the command-line actions on kept takes and on the kept offset, writing to the streams it is
 * given and returning the exit code. The take commands leave the file work to the journal and turn
 * an Error from it into one line on `err` and the code 1. The offset variant also hands the
 * journal a callback that edits the step list in place.
 */
#include "app/TakeCommands.h"

#include "base/Error.h"
#include "base/ProgramInfo.h"
#include "calibration/TakeOffOffset.h"
#include "journal/TakeListing.h"
#include "settings/SettingsStore.h"

namespace zuvalo::app {
namespace {

// Adds the full stop itself, so a message that already ends in one would show two.
int Failed(std::FILE* err, const std::string& message) {
    std::fprintf(err, "%s: %s.\n", kProgramName, message.c_str());
    return 1;
}

} // namespace

int ListTakesCommand(const std::string& folder, std::FILE* out, std::FILE* err) {
    if (folder.empty()) {
        return Failed(err, "No takes folder: neither XDG_STATE_HOME nor HOME is set");
    }
    try {
        std::fputs(journal::FormatTakeList(folder, journal::ListTakes(folder)).c_str(), out);
        return 0;
    } catch (const Error& error) {
        return Failed(err, error.what());
    }
}

int WriteTakeCommand(const std::string& folder, long number, const std::string& output,
                     std::FILE* out, std::FILE* err) {
    try {
        const std::string written = journal::WriteTake(folder, number, output);
        std::fprintf(out, "Take %ld written to %s\n", number, written.c_str());
        return 0;
    } catch (const Error& error) {
        return Failed(err, error.what());
    }
}

int WriteTakeWithOffsetCommand(const std::string& folder, long number, const std::string& output,
                               std::optional<double> offsetMs, std::FILE* out, std::FILE* err) {
    if (!offsetMs) {
        return Failed(err, std::string("No offset yet: calibrate first with ") + kProgramName +
                               " --calibrate (nothing was written)");
    }
    // Rounded once, so the shift applied to the notes and the figure printed are the same whole
    // number.
    const int offset = settings::WholeMs(*offsetMs);
    // Lives outside the callback because `clamped` is read after the write; moving `lines` out
    // leaves that count intact.
    calibration::OffsetTakenOff changed;
    try {
        const std::string written =
            journal::WriteTake(folder, number, output, [&](StepList& lines) {
                changed = calibration::TakeOffOffset(lines, offset);
                lines = std::move(changed.lines);
            });
        std::fprintf(out, "Take %ld written to %s with your offset of %+d ms taken off\n", number,
                     written.c_str(), offset);
        // Taking off a positive offset moves notes earlier, towards 0, and a negative one moves
        // them later. With +23, a note at 10 ms would land at -13, so it stops at 0.
        if (changed.clamped > 0) {
            std::fprintf(out, "%zu %s the whole offset and stopped at %s\n", changed.clamped,
                         changed.clamped == 1 ? "note could not move" : "notes could not move",
                         offset > 0 ? "0 ms, the earliest a note may be"
                                    : "2147483647 ms, the latest a step file holds");
        }
        return 0;
    } catch (const Error& error) {
        return Failed(err, error.what());
    }
}

int ShowOffsetCommand(std::optional<double> offsetMs, std::FILE* out) {
    if (offsetMs) {
        std::fprintf(out, "%d\n", settings::WholeMs(*offsetMs));
    } else {
        std::fputs("none\n", out);
    }
    return 0;
}

} // namespace zuvalo::app
