#include "stepdata/StepFile.h"

#include "base/Error.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zuvalo {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void ThrowCannotCreate(const std::string& fileName, const std::string& reason) {
    throw Error("Cannot create file \"" + FullPath(fileName) + "\". " + reason);
}
[[noreturn]] void ThrowCannotCreate(const std::string& fileName, int errorCode) {
    ThrowCannotCreate(fileName, SystemErrorText(errorCode));
}

[[noreturn]] void ThrowCannotOpen(const std::string& fileName, const std::string& reason) {
    throw Error("Cannot open file \"" + FullPath(fileName) + "\". " + reason);
}
[[noreturn]] void ThrowCannotOpen(const std::string& fileName, int errorCode) {
    ThrowCannotOpen(fileName, SystemErrorText(errorCode));
}

// Why a file of this type is not a step file, in the words of the system's own messages.
std::string NotRegularReason(mode_t mode) {
    if (S_ISDIR(mode)) {
        return SystemErrorText(EISDIR);
    }
    if (S_ISFIFO(mode)) {
        return "Is a named pipe";
    }
    if (S_ISCHR(mode)) {
        return "Is a character device";
    }
    if (S_ISBLK(mode)) {
        return "Is a block device";
    }
    if (S_ISSOCK(mode)) {
        return "Is a socket";
    }
    return "Is not a regular file";
}

// Owns an open file descriptor.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { close(); }
    int get() const { return m_fd; }
    int close() {
        int result = 0;
        if (m_fd >= 0) {
            result = ::close(m_fd);
            m_fd = -1;
        }
        return result;
    }

private:
    int m_fd;
};

// A temporary file: closed, and removed unless kept.
class TempFile {
public:
    TempFile(int fd, std::string path)
        : m_fd(fd)
        , m_path(std::move(path)) {}
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        m_fd.close();
        if (!m_kept) {
            ::unlink(m_path.c_str());
        }
    }
    int fd() const { return m_fd.get(); }
    const std::string& path() const { return m_path; }
    int closeFd() { return m_fd.close(); }
    void keep() { m_kept = true; }

private:
    FileDescriptor m_fd;
    std::string m_path;
    bool m_kept = false;
};

// The file a save really writes: links are followed one by one (a dangling link leads to the
// file to create), so that a link stays a link.
struct SaveTarget {
    fs::path path;
    bool exists = false;
    struct stat info {};
};

constexpr int kMaxLinkHops = 40;

SaveTarget FindSaveTarget(const std::string& fileName) {
    SaveTarget target;
    target.path = fileName;
    for (int hops = 0;; ++hops) {
        if (::lstat(target.path.c_str(), &target.info) != 0) {
            if (errno != ENOENT) {
                ThrowCannotCreate(fileName, errno);
            }
            return target;
        }
        if (!S_ISLNK(target.info.st_mode)) {
            target.exists = true;
            return target;
        }
        if (hops == kMaxLinkHops) {
            ThrowCannotCreate(fileName, ELOOP);
        }
        std::error_code ec;
        const fs::path next = fs::read_symlink(target.path, ec);
        if (ec) {
            ThrowCannotCreate(fileName, ec.value());
        }
        target.path = next.is_absolute() ? next : target.path.parent_path() / next;
    }
}

std::string BuildText(const StepList& list) {
    std::size_t size = 0;
    for (const std::string& line : list) {
        size += line.size() + 2;
    }
    std::string text;
    text.reserve(size);
    for (const std::string& line : list) {
        text += line;
        text += "\r\n";
    }
    return text;
}

ssize_t PlainWrite(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
}

// Writes all of `text`, following short writes; false when fewer bytes could be written.
bool WriteAll(const WriteFunction& write, int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads the whole of a regular file from its start; false when it cannot be read.
bool ReadWhole(int fd, std::size_t size, std::string& bytes) {
    bytes.resize(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, bytes.data() + done, size - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// Rewrites an existing file where it stands, for a folder that cannot take a temporary file.
// What the file held is kept in memory first and written back should the new text fail, so a
// failure still leaves the earlier chart. `createError` is why the temporary file failed.
void WriteInPlace(const std::string& text, const std::string& fileName, const fs::path& path,
                  int createError, const WriteFunction& write) {
    const FileDescriptor fd(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        ThrowCannotCreate(fileName, errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        ThrowCannotCreate(fileName, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        ThrowCannotCreate(fileName, NotRegularReason(info.st_mode));
    }
    std::string earlier;
    if (static_cast<std::uintmax_t>(info.st_size) > kMaxStepListBytes ||
        !ReadWhole(fd.get(), static_cast<std::size_t>(info.st_size), earlier)) {
        ThrowCannotCreate(fileName, createError);
    }
    // Claim the room first where the file system can, so a full disk fails before any change.
    if (::fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(text.size())) != 0 &&
        (errno == ENOSPC || errno == EDQUOT)) {
        throw Error("Stream write error");
    }
    const auto rewrite = [&](const std::string& bytes, const WriteFunction& writer) {
        return ::ftruncate(fd.get(), 0) == 0 && ::lseek(fd.get(), 0, SEEK_SET) == 0 &&
               WriteAll(writer, fd.get(), bytes) && ::fsync(fd.get()) == 0;
    };
    if (!rewrite(text, write)) {
        rewrite(earlier, PlainWrite);
        throw Error("Stream write error");
    }
}

} // namespace

std::string SystemErrorText(int errorCode) {
    std::string text = std::strerror(errorCode);
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text.back());
        if (c == ' ' || c == '.' || c < 32 || c == 127) {
            text.pop_back();
        } else {
            break;
        }
    }
    return text;
}

std::string FullPath(const std::string& fileName) {
    if (fileName.empty()) {
        return fileName;
    }
    std::error_code ec;
    fs::path full = fs::absolute(fs::path(fileName), ec);
    if (ec) {
        return fileName;
    }
    return full.lexically_normal().string();
}

void SaveStepFile(const StepList& list, const std::string& fileName) {
    SaveStepFile(list, fileName, PlainWrite);
}

void SaveStepFile(const StepList& list, const std::string& fileName, const WriteFunction& write) {
    SaveTextFile(BuildText(list), fileName, write);
}

void SaveTextFile(const std::string& text, const std::string& fileName,
                  const WriteFunction& chosenWrite) {
    const WriteFunction write = chosenWrite ? chosenWrite : WriteFunction(PlainWrite);
    if (fileName.empty()) {
        ThrowCannotCreate(fileName, ENOENT);
    }
    const SaveTarget target = FindSaveTarget(fileName);
    if (target.exists && !S_ISREG(target.info.st_mode)) {
        ThrowCannotCreate(fileName, NotRegularReason(target.info.st_mode));
    }
    if (target.exists && ::access(target.path.c_str(), W_OK) != 0) {
        ThrowCannotCreate(fileName, errno);
    }

    fs::path folder = target.path.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    // A hidden name beside the target: ".<name>.XXXXXX".
    std::string tempName(1, '.');
    tempName.append(target.path.filename().string()).append(".XXXXXX");
    std::string pattern = (folder / tempName).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        const int error = errno;
        if (target.exists) {
            WriteInPlace(text, fileName, target.path, error, write);
            return;
        }
        ThrowCannotCreate(fileName, error);
    }
    TempFile temp(fd, pattern);

    // Keep the permissions of the file being replaced; a new file gets the usual ones.
    mode_t mode = 0;
    if (target.exists) {
        mode = target.info.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(temp.fd(), mode);

    if (!WriteAll(write, temp.fd(), text) || ::fsync(temp.fd()) != 0 || temp.closeFd() != 0) {
        throw Error("Stream write error");
    }
    if (::rename(temp.path().c_str(), target.path.c_str()) != 0) {
        ThrowCannotCreate(fileName, errno);
    }
    temp.keep();

    // Make the rename itself durable.
    const FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) {
        ::fsync(dir.get());
    }
}

void LoadStepFile(const std::string& fileName, StepList& list, std::size_t maxBytes) {
    // Only a regular file is opened: opening a device can have effects of its own. The check is
    // made again on what was opened, in case the name changed hands in between; opening does
    // not wait for a writer should it now be a named pipe.
    struct stat info {};
    if (::stat(fileName.c_str(), &info) != 0) {
        ThrowCannotOpen(fileName, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        ThrowCannotOpen(fileName, NotRegularReason(info.st_mode));
    }
    const FileDescriptor fd(::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        ThrowCannotOpen(fileName, errno);
    }
    if (::fstat(fd.get(), &info) != 0) {
        ThrowCannotOpen(fileName, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        ThrowCannotOpen(fileName, NotRegularReason(info.st_mode));
    }

    StepTextSplitter splitter(maxBytes);
    std::vector<char> buffer(std::size_t{64} * 1024);
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ThrowCannotOpen(fileName, errno);
        }
        if (got == 0) {
            break;
        }
        const auto status = splitter.feed({buffer.data(), static_cast<std::size_t>(got)});
        if (status == StepTextSplitter::Status::TooLarge) {
            ThrowCannotOpen(fileName,
                            "File too large for a step chart (its lines would take over " +
                                std::to_string(maxBytes / (1024 * 1024)) + " MiB of memory)");
        }
        if (status == StepTextSplitter::Status::Ended) {
            break;
        }
    }
    list = splitter.finish();
}

std::string StepFileNameFor(const std::string& chosen) {
    return chosen + "." + std::string(kStepFileSuffix);
}

bool HasStepFileSuffix(const std::string& fileName) {
    std::string suffix(1, '.');
    suffix += kStepFileSuffix;
    const std::size_t slash = fileName.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    if (fileName.size() <= nameStart + suffix.size()) {
        return false;
    }
    return std::equal(suffix.rbegin(), suffix.rend(), fileName.rbegin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

bool IsExistingFile(const std::string& fileName) {
    std::error_code error;
    return !fileName.empty() && fs::is_regular_file(fileName, error);
}

} // namespace zuvalo
