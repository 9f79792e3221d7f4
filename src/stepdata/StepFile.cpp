#include "stepdata/StepFile.h"

#include "base/Error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace zuvalo {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void throwCannotCreate(const std::string& fileName, int errorCode) {
    throw Error("Cannot create file \"" + FullPath(fileName) + "\". " + SystemErrorText(errorCode));
}

[[noreturn]] void throwCannotOpen(const std::string& fileName, int errorCode) {
    throw Error("Cannot open file \"" + FullPath(fileName) + "\". " + SystemErrorText(errorCode));
}

// The file a save really replaces: a link is followed so that the link stays a link.
fs::path saveTarget(const std::string& fileName) {
    std::error_code ec;
    fs::path path(fileName);
    if (fs::is_symlink(fs::symlink_status(path, ec))) {
        fs::path resolved = fs::weakly_canonical(path, ec);
        if (!ec) {
            return resolved;
        }
    }
    return path;
}

// Closes a descriptor and removes a temporary file unless released.
class TempFile {
public:
    TempFile(int fd, std::string path)
        : m_fd(fd)
        , m_path(std::move(path)) {}
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        closeFd();
        if (!m_kept) {
            ::unlink(m_path.c_str());
        }
    }
    int fd() const { return m_fd; }
    const std::string& path() const { return m_path; }
    int closeFd() {
        int result = 0;
        if (m_fd >= 0) {
            result = ::close(m_fd);
            m_fd = -1;
        }
        return result;
    }
    void keep() { m_kept = true; }

private:
    int m_fd;
    std::string m_path;
    bool m_kept = false;
};

std::string buildText(const StepList& list) {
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

// Writes all of `text`, following short writes; false when fewer bytes could be written.
bool writeAll(const WriteFunction& write, int fd, const std::string& text) {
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
    SaveStepFile(list, fileName, [](int fd, const void* data, std::size_t size) {
        return ::write(fd, data, size);
    });
}

void SaveStepFile(const StepList& list, const std::string& fileName, const WriteFunction& write) {
    if (fileName.empty()) {
        throwCannotCreate(fileName, ENOENT);
    }
    const fs::path target = saveTarget(fileName);

    // An existing directory (or anything else that is not a regular file) cannot be replaced.
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        throwCannotCreate(fileName, EISDIR);
    }
    if (exists && ::access(target.c_str(), W_OK) != 0) {
        throwCannotCreate(fileName, errno);
    }

    fs::path folder = target.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    // A hidden name beside the target: ".<name>.XXXXXX".
    std::string tempName(1, '.');
    tempName.append(target.filename().string()).append(".XXXXXX");
    std::string pattern = (folder / tempName).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        throwCannotCreate(fileName, errno);
    }
    TempFile temp(fd, pattern);

    // Keep the permissions of the file being replaced; a new file gets the usual ones.
    mode_t mode = 0;
    if (exists) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(temp.fd(), mode);

    const std::string text = buildText(list);
    if (!writeAll(write, temp.fd(), text) || ::fsync(temp.fd()) != 0 || temp.closeFd() != 0) {
        throw Error("Stream write error");
    }
    if (::rename(temp.path().c_str(), target.c_str()) != 0) {
        throwCannotCreate(fileName, errno);
    }
    temp.keep();

    // Make the rename itself durable.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

StepList SplitStepText(std::string_view bytes) {
    StepList lines;
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n && bytes[i] != '\0') {
        const std::size_t start = i;
        while (i < n && bytes[i] != '\r' && bytes[i] != '\n' && bytes[i] != '\0') {
            ++i;
        }
        lines.emplace_back(bytes.substr(start, i - start));
        if (i < n && bytes[i] == '\r') {
            ++i;
        }
        if (i < n && bytes[i] == '\n') {
            ++i;
        }
    }
    return lines;
}

void LoadStepFile(const std::string& fileName, StepList& list) {
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throwCannotOpen(fileName, errno);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        throwCannotOpen(fileName, error);
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            throwCannotOpen(fileName, error);
        }
        if (got == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    list = SplitStepText(bytes);
}

} // namespace zuvalo
