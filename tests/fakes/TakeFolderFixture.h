/*
 * Gives each test a private folder tree, a clock it controls and a list of the messages a writer
 * reports. SetUp only works out the takes folder's path beneath the new root and does not create
 * it. The hooks made by options() refer to the fixture itself, so a writer must not call them once
 * the fixture is gone.
 */
#pragma once

#include "journal/TakeWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stdlib.h>

namespace zuvalo::fakes {

// A fresh folder per test (removed afterwards) holding the takes folder, and a wall clock the
// test sets: 2026-12-15 16:05:03.123 UTC to begin with.
class TakeFolderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "takes-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        m_folder = (m_root / "state" / "zuvalo-stepgen" / "takes").string();
    }
    void TearDown() override {
        std::error_code ignored;
        // Owner rights are added back to the root first, since remove_all could not empty a root
        // that a test had locked.
        std::filesystem::permissions(m_root, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(m_root, ignored);
    }

    journal::TakeWriter::Options options() {
        journal::TakeWriter::Options o;
        o.folder = m_folder;
        // Read at each call, so moving m_wallNow later also reaches options handed out earlier.
        o.wallClock = [this] {
            return m_wallNow;
        };
        o.report = [this](const std::string& message) {
            m_reports.push_back(message);
        };
        return o;
    }

    static std::string readBytes(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The names in the takes folder ending in `extension`, sorted.
    std::vector<std::string> names(const std::string& extension) const {
        std::vector<std::string> found;
        // Throws while the takes folder does not exist.
        for (const auto& entry : std::filesystem::directory_iterator(m_folder)) {
            const std::string name = entry.path().filename().string();
            // A name that is nothing but the extension is left out, and the size check keeps the
            // subtraction from wrapping.
            if (name.size() > extension.size() &&
                name.compare(name.size() - extension.size(), extension.size(), extension) == 0) {
                found.push_back(name);
            }
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    std::filesystem::path m_root;
    std::string m_folder;
    std::chrono::system_clock::time_point m_wallNow{std::chrono::milliseconds(1'797'350'703'123)};
    std::vector<std::string> m_reports;
};

} // namespace zuvalo::fakes
