/*
 * Implements the journal's files on POSIX calls and reports failures as errno values.
 * OpenJournalFile creates and locks a file, PosixJournalFile owns the descriptor and with it the
 * lock, and TakeIsBeingWritten probes that lock through a descriptor of its own.
 */
#include "journal/JournalFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zuvalo::journal {
namespace {

class PosixJournalFile final : public JournalFile {
public:
    explicit PosixJournalFile(int fd)
        : m_fd(fd) {}
    PosixJournalFile(const PosixJournalFile&) = delete;
    PosixJournalFile& operator=(const PosixJournalFile&) = delete;
    ~PosixJournalFile() override { ::close(m_fd); } // also releases the lock

    int append(std::string_view bytes) override { return WriteAll(m_fd, bytes); }
    int sync() override { return ::fsync(m_fd) == 0 ? 0 : errno; }

private:
    int m_fd;
};

} // namespace

int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A zero return sets no errno and would loop forever, so it is reported as a full
            // disk.
            return n < 0 ? errno : ENOSPC;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

std::unique_ptr<JournalFile> OpenJournalFile(const std::string& path, int& error) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    // Taken at once: nobody else has the new file open yet.
    ::flock(fd, LOCK_EX | LOCK_NB);
    return std::make_unique<PosixJournalFile>(fd);
}

bool TakeIsBeingWritten(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // flock locks belong to the open file, not the process, so this shared request is refused even
    // when the writer is in the same program. Other errors count as not locked.
    const bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

} // namespace zuvalo::journal
