// --convert on scratch folders: what is written, what is said, and nothing written on failure.
#include "app/ConvertCommand.h"
#include "charts/ChartFiles.h"
#include "fakes/StepFileFixture.h"
#include "tempo/TempoFile.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace zuvalo::app {
namespace {

// Runs ConvertCommand inside the test process on files written to a scratch folder, then checks
// its exit code, its two streams and the files it leaves. Each call to run() replaces m_out and
// m_err, so the checks on one run must come before the next run. ConvertFailure reuses run() for a
// table of inputs that must fail, where the number of entries in the folder shows that no output
// was left behind.
class ConvertCommandTest : public fakes::StepFileTest {
protected:
    // Runs the command; its standard output and error land in m_out and m_err.
    int run(const std::string& in, const std::string& out, long chart = 0) {
        std::FILE* outFile = std::tmpfile();
        std::FILE* errFile = std::tmpfile();
        const int code = ConvertCommand(path(in), path(out), chart, outFile, errFile);
        m_out = contents(outFile);
        m_err = contents(errFile);
        return code;
    }

    // Consumes the stream: it closes the file, which also deletes a tmpfile, so each stream can be
    // read once and only after the command has returned.
    static std::string contents(std::FILE* file) {
        std::rewind(file);
        std::string text;
        // c stays an int until after the test, so that a 0xFF byte is not taken for EOF.
        for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
            text += static_cast<char>(c);
        }
        std::fclose(file);
        return text;
    }

    std::string m_out;
    std::string m_err;
};

const std::string kTwoCharts = "#TITLE:Two;\n#BPMS:0=120;\n"
                               "#NOTES:dance-solo:A:Easy:2::100000\n010000\n000000\n000000\n;\n"
                               "#NOTES:dance-solo:B:Hard:9::000001\n000000\n000020\n000000\n;\n";

TEST_F(ConvertCommandTest, SeveralChartsAreListedUntilOneIsChosen) {
    writeBytes(path("two.sm"), kTwoCharts);
    EXPECT_EQ(run("two.sm", "out.osu"), 1);
    EXPECT_EQ(m_out, "  1  Easy 2 A  (2 notes)\n  2  Hard 9 B  (2 notes)\n");
    EXPECT_NE(m_err.find("holds 2 six-lane charts; choose one with --chart N"), std::string::npos)
        << m_err;
    EXPECT_FALSE(IsExistingFile(path("out.osu")));

    EXPECT_EQ(run("two.sm", "out.osu", 2), 0);
    EXPECT_EQ(m_err, "zuvalo-stepgen: 1 hold kept as presses\n");
    // At 120 BPM a measure of four rows lasts 2000 ms, so the rows are 500 ms apart. In the second
    // chart 000001 on row 0 gives lane 5 at 0 ms, and 000020 on row 2 gives lane 4 at 1000 ms; the
    // 2 is a hold, which comes out as a plain press.
    EXPECT_EQ(charts::LoadChartFile(path("out.osu"), 0).chart.notes,
              (std::vector<charts::ChartNote>{{0, 5}, {1000, 4}}));

    EXPECT_EQ(run("two.sm", "out.osu", 3), 1);
    EXPECT_EQ(m_err, "zuvalo-stepgen: The file holds 2 six-lane charts, not 3.\n");
}

TEST_F(ConvertCommandTest, AStepFileAndItsMapThereAndBack) {
    writeBytes(path("song.zvl"), "L 1000\r\nY 1250\r\nR 1251\r\n");
    // The map is never passed to run(): the command has to find it beside song.zvl by the shared
    // base name.
    tempo::SaveTempoFile(tempo::TempoMap({{1000.0, 120.0, 4}}), path("song.tempo"));
    EXPECT_EQ(run("song.zvl", "song.ssc"), 0);
    // 1251 ms lies off the finest rows (1/48 beat is 10.4 ms at 120 BPM).
    EXPECT_EQ(m_err, "zuvalo-stepgen: 1 note moved by up to 1 ms to fit the rows of .ssc\n");
    EXPECT_EQ(run("song.ssc", "back.zvl"), 0);
    EXPECT_EQ(m_err, "");
    // The move is permanent: 1251 was stored as 1250, half a beat after 1000, so R now shares its
    // time with Y. The second conversion has nothing left to move and so prints nothing.
    EXPECT_EQ(readBytes(path("back.zvl")), "L 1000\r\nY 1250\r\nR 1250\r\n");
    EXPECT_EQ(tempo::LoadTempoFile(path("back.tempo")), tempo::LoadTempoFile(path("song.tempo")));
}

struct FailureCase {
    // Becomes part of the test's name, so it must be unique in the table and made of characters
    // that GoogleTest accepts there.
    const char* name;
    const char* input;
    const char* inputText; // nullptr: no such file
    const char* output;
    // Held without the program's prefix and the closing full stop, which the test adds.
    const char* message;
};

class ConvertFailure : public ConvertCommandTest,
                       public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ConvertFailure, ExitsOneWithTheReasonAndWritesNothing) {
    const FailureCase& c = GetParam();
    if (c.inputText != nullptr) {
        writeBytes(path(c.input), c.inputText);
    }
    EXPECT_EQ(run(c.input, c.output), 1);
    EXPECT_EQ(m_err, std::string("zuvalo-stepgen: ") + c.message + ".\n");
    // The input is the one entry allowed, so an output or a tempo map left by the failed run would
    // raise the count to 2.
    EXPECT_EQ(entriesInFolder(), c.inputText != nullptr ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertFailure,
    ::testing::Values(
        FailureCase{"NoMapForSm", "bare.zvl", "L 0\r\n", "out.sm",
                    "A tempo map is needed for .sm: --tempo MUSIC CHART finds one for a step "
                    "file"},
        FailureCase{"FourLanes", "single.sm", "#BPMS:0=120;#NOTES:dance-single::Easy:1::1000\n;",
                    "out.zvl",
                    "This chart has 4 lanes (dance-single); only six-lane charts can be opened"},
        FailureCase{"OutputOfNoFormat", "a.zvl", "L 0\r\n", "out.txt",
                    "\"out.txt\" is not a chart file: its name must end in .zvl, .sm, .ssc, .osu "
                    "or .qua"},
        FailureCase{"BadTempo", "zero.ssc", "#BPMS:0=0;#NOTEDATA:;#STEPSTYPE:dance-solo;#NOTES:1;",
                    "out.qua", "The tempo 0.000 BPM at beat 0.000 is not above 0"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ConvertCommandTest, AMissingInputIsNamed) {
    // The message is only searched for the file's name, not compared whole as in the table above.
    EXPECT_EQ(run("missing.qua", "out.zvl"), 1);
    EXPECT_NE(m_err.find("missing.qua"), std::string::npos) << m_err;
    EXPECT_EQ(entriesInFolder(), 0u);
}

} // namespace
} // namespace zuvalo::app
