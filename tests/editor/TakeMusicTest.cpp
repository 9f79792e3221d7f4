/*
 * Writes step files and sidecars into a temporary directory, then checks which music path
 * TakeMusicFile finds for each step file, an empty string meaning none.
 */
#include "editor/TakeMusic.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zuvalo::editor {
namespace {

TEST(TakeMusic, FromTheSidecarBesideTheStepFile) {
    const auto dir = std::filesystem::temp_directory_path() / "editor-take-music";
    std::filesystem::create_directories(dir);
    const auto write = [&](const char* name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    };
    const std::string take = write("t1.zvl", "L 100\r\n");
    // The path's escaped %0A has to come back as a real newline, while the unescaped newline ends
    // the value before "started".
    write("t1.take", "music=/music/My%0ASong.ogg\nstarted=2026-12-15T16:05:03.123Z\n");
    EXPECT_EQ(TakeMusicFile(take), "/music/My\nSong.ogg");

    const std::string bare = write("chart.zvl", "L 100\r\n");
    EXPECT_EQ(TakeMusicFile(bare), "");
    write("nomusic.take", "ended=Escape\n");
    EXPECT_EQ(TakeMusicFile(write("nomusic.zvl", "")), "");
    // Only a step file's sidecar counts.
    write("other.take", "music=/m.ogg\n");
    // The sidecar here does name music, so the step file's missing .zvl extension is what makes
    // the answer empty.
    EXPECT_EQ(TakeMusicFile(write("other", "")), "");
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace zuvalo::editor
