/*
 * Builds the names and paths of the takes folder, creates the folder and lists it. Stamps are
 * zero-padded with the largest unit first, so string order is time order, which the sort in
 * FileNamesEndingIn relies on. The functions that touch the disk return errno values; the naming
 * ones only work on strings and times.
 */
#include "journal/TakeFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>

namespace zuvalo::journal {
namespace {

// Explicit ranges keep the result independent of the locale and leave out the bytes of non-ASCII
// characters.
bool IsKept(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

struct Broken {
    std::tm utc{};
    int milliseconds = 0;
};

Broken BreakDown(std::chrono::system_clock::time_point start) {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(start.time_since_epoch()).count();
    auto seconds = static_cast<std::time_t>(ms / 1000);
    auto rest = static_cast<int>(ms % 1000);
    // Division rounds toward zero, so times before 1970 need a borrow: -1 ms gives 0 s and -1 ms,
    // corrected to -1 s and 999 ms.
    if (rest < 0) {
        rest += 1000;
        --seconds;
    }
    Broken out;
    ::gmtime_r(&seconds, &out.utc);
    out.milliseconds = rest;
    return out;
}

} // namespace

std::string StateFolder(const char* xdgStateHome, const char* home, std::string_view leaf) {
    std::string base;
    if (xdgStateHome != nullptr && xdgStateHome[0] == '/') {
        base = xdgStateHome;
    } else if (home != nullptr && home[0] == '/') {
        base = std::string(home) + "/.local/state";
    } else {
        return {};
    }
    // Avoids a doubled slash: "/data/" leads to "/data/zuvalo-stepgen/takes".
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    return base + "/zuvalo-stepgen/" + std::string(leaf);
}

std::string TakesFolder(const char* xdgStateHome, const char* home) {
    return StateFolder(xdgStateHome, home, "takes");
}

int MakeTakesFolder(const std::string& folder) {
    if (folder.empty()) {
        return ENOENT;
    }
    // Makes each prefix in turn, starting past the leading slash: "/a/b" tries "/a", then "/a/b".
    // The last round has no further slash, so substr yields the whole path. EEXIST is normal for
    // parents already there.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return errno;
        }
        if (slash == std::string::npos) {
            break;
        }
    }
    struct stat info {};
    // EEXIST above does not say what exists. lstat does not follow links, so a link in the
    // folder's place gives ENOTDIR, as a plain file does.
    if (::lstat(folder.c_str(), &info) != 0) {
        return errno;
    }
    if (!S_ISDIR(info.st_mode)) {
        return ENOTDIR;
    }
    // mkdir leaves an existing folder's mode alone, so it is tightened here.
    if ((info.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
        return errno;
    }
    return 0;
}

std::string TakeBaseName(std::string_view musicFile, std::string_view fallback) {
    std::string_view name = musicFile;
    if (const auto slash = name.find_last_of('/'); slash != std::string_view::npos) {
        name.remove_prefix(slash + 1);
    }
    // Only the last extension goes, and a leading dot does not count as one: "a.b.ogg" becomes
    // "a.b", while ".ogg" stays whole.
    if (const auto dot = name.find_last_of('.'); dot != std::string_view::npos && dot > 0) {
        name = name.substr(0, dot);
    }
    std::string base;
    // A '_' is added only after a kept character, which joins runs and leaves none in front. "01.
    // Ünï" becomes "01_n_", and the loop after this one trims it to "01_n".
    for (const char c : name) {
        if (base.size() >= kMaxBaseBytes) {
            break;
        }
        if (IsKept(c)) {
            base += c;
        } else if (!base.empty() && base.back() != '_') {
            base += '_';
        }
    }
    while (!base.empty() && base.back() == '_') {
        base.pop_back();
    }
    return base.empty() ? std::string(fallback) : base;
}

std::string TakeTimeStamp(std::chrono::system_clock::time_point start) {
    const Broken t = BreakDown(start);
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d-%03d", t.utc.tm_year + 1900,
                  t.utc.tm_mon + 1, t.utc.tm_mday, t.utc.tm_hour, t.utc.tm_min, t.utc.tm_sec,
                  t.milliseconds);
    return text;
}

std::string TakeStartText(std::chrono::system_clock::time_point start) {
    const Broken t = BreakDown(start);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.utc.tm_year + 1900,
                  t.utc.tm_mon + 1, t.utc.tm_mday, t.utc.tm_hour, t.utc.tm_min, t.utc.tm_sec,
                  t.milliseconds);
    return text;
}

int TakeStepFileNames(const std::string& folder, std::vector<std::string>& names) {
    return FileNamesEndingIn(folder, kStepsExtension, names);
}

int FileNamesEndingIn(const std::string& folder, std::string_view extension,
                      std::vector<std::string>& names) {
    // Cleared before opening, so a failure leaves no names from an earlier call.
    names.clear();
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return errno;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name[0] != '.' && name.size() > extension.size() &&
            name.substr(name.size() - extension.size()) == extension) {
            names.emplace_back(name);
        }
    }
    ::closedir(dir);
    // The names begin with the start time.
    std::sort(names.begin(), names.end(), std::greater<>());
    return 0;
}

std::string TakeFileName(std::string_view stamp, std::string_view base, int n,
                         std::string_view extension) {
    std::string name(stamp);
    name += '_';
    name += base;
    // The first take has no number: "..._My_Song.zvl", then "..._My_Song~2.zvl". TakeBaseName
    // turns '~' into '_', so a music file's name cannot imitate the suffix.
    if (n > 1) {
        name += '~';
        name += std::to_string(n);
    }
    name += extension;
    return name;
}

} // namespace zuvalo::journal
