// Chart files by their ending: the step file with its .tempo beside it, the other formats written
// atomically, and nothing written for a chart a format cannot hold.
#include "charts/ChartFiles.h"
#include "base/Error.h"
#include "fakes/StepFileFixture.h"
#include "tempo/TempoFile.h"

#include <gtest/gtest.h>

namespace zuvalo::charts {
namespace {

using ChartFiles = fakes::StepFileTest;

TEST(ChartFormatOf, ByTheNamesEndingInAnyCase) {
    EXPECT_EQ(ChartFormatOf("/a/b.SM"), ChartFormat::Sm);
    EXPECT_EQ(ChartFormatOf("x.ssc"), ChartFormat::Ssc);
    EXPECT_EQ(ChartFormatOf("x.Osu"), ChartFormat::Osu);
    EXPECT_EQ(ChartFormatOf("x.qua"), ChartFormat::Qua);
    EXPECT_EQ(ChartFormatOf("x.zvl"), ChartFormat::Zvl);
    // Only the last ending of the last path part counts: .txt hides the .sm before it, and the dot
    // in a folder's name is not looked at.
    EXPECT_EQ(ChartFormatOf("x.sm.txt"), std::nullopt);
    EXPECT_EQ(ChartFormatOf("/a.sm/x"), std::nullopt);
    // A name that is nothing but an ending has no format.
    EXPECT_EQ(ChartFormatOf(".sm"), std::nullopt);
    EXPECT_EQ(ChartNameOf("/a/Song Title.ssc"), "Song Title");
}

TEST_F(ChartFiles, AStepFileTravelsWithItsTempoFile) {
    // The lines are out of time order and one is no note. Reading skips that line and sorts the
    // rest, L becoming lane 0 and R lane 5.
    writeBytes(path("in.zvl"), "L 1000\r\nnot a note\r\nR 500\r\n");
    tempo::SaveTempoFile(tempo::TempoMap({{500.0, 120.0, 4}}), path("in.tempo"));
    const ReadChart read = LoadChartFile(path("in.zvl"), 0);
    EXPECT_EQ(read.chart.notes, (std::vector<ChartNote>{{500, 5}, {1000, 0}}));
    EXPECT_EQ(ListChartFile(path("in.zvl")).front().notes, 2u);

    SaveChartFile(read.chart, path("out.zvl"));
    EXPECT_EQ(readBytes(path("out.zvl")), "R 500\r\nL 1000\r\n");
    EXPECT_EQ(tempo::LoadTempoFile(path("out.tempo")), read.chart.map);

    // An empty map leaves no .tempo file behind, so a missing one is the normal state of a step
    // file without tempo.
    SongChart noMap = read.chart;
    noMap.map = tempo::TempoMap();
    SaveChartFile(noMap, path("bare.zvl"));
    EXPECT_FALSE(IsExistingFile(path("bare.tempo")));
}

TEST_F(ChartFiles, AChartTheFormatCannotHoldWritesNothing) {
    SongChart chart;
    chart.notes = {{0, 0}};
    EXPECT_EQ(messageOf([&] { SaveChartFile(chart, path("out.sm")); }),
              "A tempo map is needed for .sm");
    EXPECT_EQ(messageOf([&] { SaveChartFile(chart, path("out.txt")); }),
              "\"out.txt\" is not a chart file: its name must end in .zvl, .sm, .ssc, .osu or "
              ".qua");
    // Both refusals must come before anything is created: not even a partly written file may stay
    // in the folder.
    EXPECT_EQ(entriesInFolder(), 0u);
}

TEST_F(ChartFiles, EveryFormatWrittenAndReadBack) {
    SongChart chart;
    // 150 BPM is 400 ms a beat, so the notes lie on beats 0, 1 and 1.5. They fit the rows of .sm
    // and .ssc exactly, which is why the same empty move report holds for each format.
    chart.map = tempo::TempoMap({{250.0, 150.0, 4}});
    chart.notes = {{250, 0}, {650, 3}, {850, 5}};
    for (const char* name : {"a.sm", "a.ssc", "a.osu", "a.qua", "a.zvl"}) {
        EXPECT_EQ(SaveChartFile(chart, path(name)), MoveReport{}) << name;
        EXPECT_EQ(LoadChartFile(path(name), 0).chart.notes, chart.notes) << name;
    }
    EXPECT_THROW(LoadChartFile(path("missing.sm"), 0), Error);
}

} // namespace
} // namespace zuvalo::charts
