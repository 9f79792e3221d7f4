/*
 * Writes byte vectors to files in a folder that lives as long as its object, and builds paths
 * below the ZUVALO_MEDIA_FIXTURES folder.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace zuvalo::fakes {

// A folder of files written by a test, removed with it.
class TempFiles {
public:
    // The process id keeps test programs apart, the counter the objects within one program.
    TempFiles()
        : m_dir(std::filesystem::temp_directory_path() /
                ("zuvalo-media-" + std::to_string(::getpid()) + "-" + std::to_string(s_next++))) {
        std::filesystem::create_directories(m_dir);
    }
    ~TempFiles() {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    // A copy would share the folder, and the first one destroyed would delete it under the other.
    TempFiles(const TempFiles&) = delete;
    TempFiles& operator=(const TempFiles&) = delete;

    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        const auto path = m_dir / name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // The stream closes on return, so the caller finds the bytes flushed.
        return path.string();
    }
    std::string path(const std::string& name) const { return (m_dir / name).string(); }

private:
    static inline int s_next = 0;
    std::filesystem::path m_dir;
};

inline std::string Fixture(const std::string& name) {
    return std::string(ZUVALO_MEDIA_FIXTURES) + "/" + name;
}

} // namespace zuvalo::fakes
