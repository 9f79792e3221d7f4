#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zuvalo::journal {

// A take's step file while it is written: appended to, and synced to disk when the take ends.
// The journal's writer thread only. Tests pass one that fails after a number of bytes.
class JournalFile {
public:
    virtual ~JournalFile() = default;
    // Appends all of `bytes`; on failure returns the errno value, else 0.
    virtual int append(std::string_view bytes) = 0;
    // Makes what was appended durable; errno value or 0.
    virtual int sync() = 0;
};

// Creates a new file `path` for writing; never replaces one. Returns nullptr with `error` set
// (EEXIST when the name is taken) on failure.
using JournalFileOpener =
    std::function<std::unique_ptr<JournalFile>(const std::string& path, int& error)>;

// The real files: created private to the user (0600), not following a link, and locked
// (flock) while open so that no other program's pruning removes a take still being written.
std::unique_ptr<JournalFile> OpenJournalFile(const std::string& path, int& error);

// Writes all of `bytes` to `fd`, following short writes. Returns 0 or the errno value (ENOSPC
// when the file takes no more).
int WriteAll(int fd, std::string_view bytes);

// Whether some open journal file holds `path`'s lock: the take is still being written.
bool TakeIsBeingWritten(const std::string& path);

} // namespace zuvalo::journal
