#include "app/TakeCommands.h"

#include "base/Error.h"
#include "base/ProgramInfo.h"
#include "journal/TakeListing.h"

namespace zuvalo::app {
namespace {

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

} // namespace zuvalo::app
