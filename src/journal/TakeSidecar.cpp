/*
 * Turns a take's sidecar record into text and back, and moves such text to and from disk.
 * WriteTakeSidecar formats the record, fills a temporary file and renames it into place; the way
 * back is ReadSmallFile followed by ParseTakeSidecar. Encode and Decode are the inverse pair that
 * keeps free text on one line, and TakeEndText supplies the words both directions share for how a
 * take ended.
 */
#include "journal/TakeSidecar.h"

#include "journal/JournalFile.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace zuvalo::journal {
namespace {

// Parsing looks an ending up here by its text, so a new TakeEnd value must be added, or its words
// read back as not ended.
constexpr std::array<TakeEnd, 4> kEnds{TakeEnd::EndOfSong, TakeEnd::Escape, TakeEnd::WindowClosed,
                                       TakeEnd::NotEnded};

std::string Encode(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        // '%' is escaped too, or a literal %0A in a name would decode to a line break. A line feed
        // (10) gives high digit 0 and low digit A, hence %0A; bytes from 0x80 up pass through, so
        // UTF-8 names stay readable.
        if (byte < 0x20 || byte == 0x7f || c == '%') {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        } else {
            out += c;
        }
    }
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

std::string Decode(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // Both digits must lie inside the value; a '%' without two hex digits after it is kept as
        // it stands, so "100%" survives.
        if (value[i] == '%' && i + 2 < value.size() && HexValue(value[i + 1]) >= 0 &&
            HexValue(value[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(value[i + 1]) * 16 + HexValue(value[i + 2]));
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

} // namespace

std::string_view TakeEndText(TakeEnd how) {
    switch (how) {
    case TakeEnd::EndOfSong:
        return "end of song";
    case TakeEnd::Escape:
        return "Escape";
    case TakeEnd::WindowClosed:
        return "window closed";
    case TakeEnd::NotEnded:
        break;
    }
    return "not ended";
}

std::string FormatTakeSidecar(const TakeSidecar& sidecar) {
    std::string text = "music=" + Encode(sidecar.music) + "\nstarted=" + Encode(sidecar.started) +
                       "\nended=" + std::string(TakeEndText(sidecar.ended)) + '\n';
    if (!sidecar.saved.empty()) {
        text += "saved=" + Encode(sidecar.saved) + '\n';
    }
    if (!sidecar.failed.empty()) {
        text += "failed=" + Encode(sidecar.failed) + '\n';
    }
    return text;
}

TakeSidecar ParseTakeSidecar(std::string_view text) {
    TakeSidecar sidecar;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // The first '=' splits the line, so a value may itself hold more of them unescaped.
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const std::string_view key = line.substr(0, equals);
        const std::string value = Decode(line.substr(equals + 1));
        if (key == "music") {
            sidecar.music = value;
        } else if (key == "started") {
            sidecar.started = value;
        } else if (key == "saved") {
            sidecar.saved = value;
        } else if (key == "failed") {
            sidecar.failed = value;
        } else if (key == "ended") {
            for (const TakeEnd how : kEnds) {
                if (value == TakeEndText(how)) {
                    sidecar.ended = how;
                }
            }
        }
    }
    return sidecar;
}

int WriteTakeSidecar(const std::string& path, const TakeSidecar& sidecar, bool durable) {
    const std::string temp = path + ".new";
    const int fd =
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return errno;
    }
    int error = WriteAll(fd, FormatTakeSidecar(sidecar));
    // Synced before the rename, so that after a power loss the final name does not stand for
    // contents that had not reached the disk.
    if (error == 0 && durable && ::fsync(fd) != 0) {
        error = errno;
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) {
        error = errno;
    }
    // The failure is already saved in error, as unlink may change errno. A sidecar that was at
    // path before is left as it was.
    if (error != 0) {
        ::unlink(temp.c_str());
    }
    return error;
}

std::optional<std::string> ReadSmallFile(const std::string& path) {
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer; O_NOFOLLOW makes it fail
    // when path itself is a symbolic link.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // What was read so far is dropped, so the caller gets the whole contents or nothing; an
        // empty file gives an empty string.
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

} // namespace zuvalo::journal
