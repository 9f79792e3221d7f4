/*
 * Checks that settings written through one store can be read by the next store opened on the same
 * file, and that bad content costs one report line per opening. Each test has its own scratch
 * folder: it fills the file through setters or as raw text, opens a store on it, and compares the
 * getters with what went in. A value that was not set or was turned away reads as std::nullopt,
 * and the recent list as empty. Reports from the stores a test opens gather in one list, so counts
 * add up across openings until the test clears it.
 */
#include "settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <string>

namespace zuvalo::settings {
namespace {

// A settings file in a scratch folder, and the lines the store reported.
class SettingsFile : public ::testing::Test {
protected:
    QString path() const { return m_files.filePath(QStringLiteral("zuvalo.conf")); }
    // Creates the file by default because recentCharts() leaves out a chart whose file is gone.
    // The stream is a temporary that closes at the end of its statement, so the bytes are written
    // before the path is returned.
    QString file(const std::string& name, bool exists = true) const {
        const std::string at = m_files.filePath(QString::fromStdString(name)).toStdString();
        if (exists) {
            std::ofstream(at) << "steps\r\n";
        }
        return QString::fromStdString(at);
    }
    void writeRaw(const std::string& text) const {
        // Binary mode keeps the bytes as given, which the junk file needs, and opening the stream
        // cuts off whatever the file held before.
        std::ofstream(path().toStdString(), std::ios::binary) << text;
    }
    SettingsStore open() {
        // The callback holds the fixture's pointer, so a store must not outlive the test that
        // opened it.
        return SettingsStore(path(), [this](const QString& line) { m_reports << line; });
    }

    QTemporaryDir m_files;
    QStringList m_reports;
};

// Bytes that setEditorGeometry() accepts. It refuses arbitrary text, so the round trip needs a
// value of the right form.
QByteArray Geometry() {
    return QByteArray::fromHex("01d9d0cb000300000000006400000064000003e7000002bb");
}

TEST_F(SettingsFile, EveryValueSurvivesARestart) {
    const QString folder = m_files.path();
    const QString chart = file("a.zvl");
    {
        // This store ends with the inner block, so the one opened after it has just the file to
        // take its values from.
        SettingsStore store = open();
        EXPECT_TRUE(store.setEditorGeometry(Geometry()));
        EXPECT_TRUE(store.setZoomMsPerPixel(7));
        EXPECT_TRUE(store.setRateQuarters(2));
        EXPECT_TRUE(store.setKeepPitch(false));
        EXPECT_TRUE(store.setTicksEnabled(false));
        EXPECT_TRUE(store.setLastFolder(QString::fromLatin1(kOpenMusicDialog), folder));
        EXPECT_TRUE(store.addRecentChart(chart));
        EXPECT_TRUE(store.setOffsetMs(-8.5));
    }
    SettingsStore store = open();
    EXPECT_EQ(store.editorGeometry(), Geometry());
    EXPECT_EQ(store.zoomMsPerPixel(), 7);
    EXPECT_EQ(store.rateQuarters(), 2);
    // The getter gives an optional, so comparing with false also fails when the value was lost and
    // reads as std::nullopt.
    EXPECT_EQ(store.keepPitch(), false);
    EXPECT_EQ(store.ticksEnabled(), false);
    EXPECT_EQ(store.lastFolder(QString::fromLatin1(kOpenMusicDialog)), folder);
    // Each dialog has a folder of its own: the one set for music must not show up for charts.
    EXPECT_EQ(store.lastFolder(QString::fromLatin1(kOpenChartDialog)), std::nullopt);
    EXPECT_EQ(store.recentCharts(), QStringList{chart});
    EXPECT_EQ(store.offsetMs(), -8.5);
    EXPECT_TRUE(m_reports.isEmpty()) << m_reports.join('\n').toStdString();
}

TEST_F(SettingsFile, NoFileYetIsNothingKeptAndNoComplaint) {
    SettingsStore store = open();
    EXPECT_EQ(store.offsetMs(), std::nullopt);
    EXPECT_EQ(store.zoomMsPerPixel(), std::nullopt);
    EXPECT_TRUE(store.recentCharts().isEmpty());
    EXPECT_TRUE(m_reports.isEmpty());
}

TEST_F(SettingsFile, JunkValuesAreIgnoredWithOneLineAndTheRestKept) {
    // Seven values are bad, each in its own way: a word for a number, a rate of 9 where 5 is
    // already refused, an offset of 400 where 150.5 is, a relative path. ticks=false is good, and
    // the [future] section is unknown.
    writeRaw("[editor]\nzoomMsPerPixel=lots\nrateQuarters=9\nkeepPitch=perhaps\nticks=false\n"
             "geometry=hello\n[calibration]\noffsetMs=400\n[folders]\nopenChart=relative/dir\n"
             "[recent]\ncharts=/a.zvl, b.zvl\n[future]\nsomething=kept\n");
    SettingsStore store = open();
    // Stops the test here unless there is a line, because the checks below index m_reports[0].
    ASSERT_EQ(m_reports.size(), 1) << m_reports.join('\n').toStdString();
    for (const char* key :
         {"editor/zoomMsPerPixel", "editor/rateQuarters", "editor/keepPitch", "editor/geometry",
          "calibration/offsetMs", "folders/openChart", "recent/charts"}) {
        EXPECT_TRUE(m_reports[0].contains(QLatin1String(key))) << key;
    }
    EXPECT_FALSE(m_reports[0].contains(QLatin1String("ticks")));
    EXPECT_FALSE(m_reports[0].contains(QLatin1String("future")));
    EXPECT_EQ(store.zoomMsPerPixel(), std::nullopt);
    EXPECT_EQ(store.rateQuarters(), std::nullopt);
    EXPECT_EQ(store.keepPitch(), std::nullopt);
    EXPECT_EQ(store.editorGeometry(), std::nullopt);
    EXPECT_EQ(store.offsetMs(), std::nullopt);
    EXPECT_TRUE(store.recentCharts().isEmpty());
    EXPECT_EQ(store.ticksEnabled(), false);
    // Reading alone changes nothing in the file.
    open();
    // The second opening met the same junk and told it again, so one line became two.
    EXPECT_EQ(m_reports.size(), 2);

    // Once something is kept the junk is gone from the file, so it is told only once.
    EXPECT_TRUE(store.setOffsetMs(12));
    m_reports.clear();
    SettingsStore again = open();
    EXPECT_TRUE(m_reports.isEmpty()) << m_reports.join('\n').toStdString();
    EXPECT_EQ(again.offsetMs(), 12.0);
    // The good value from the raw file outlived the rewrite that removed the junk.
    EXPECT_EQ(again.ticksEnabled(), false);
}

TEST_F(SettingsFile, AFileThatIsNotSettingsIsIgnoredWithOneLine) {
    // The literal is split because a hex escape takes in every hex digit after it, and the E would
    // otherwise become part of \x7f.
    std::string junk = "\x7f"
                       "ELF\x01\x02";
    for (int i = 0; i < 4000; ++i) {
        // 37 is odd, so the steps pass through all 256 byte values before repeating: 0, 37, 74 and
        // so on, with NUL and line breaks among them.
        junk += static_cast<char>((i * 37) % 256);
    }
    writeRaw(junk);
    SettingsStore store = open();
    EXPECT_EQ(m_reports.size(), 1) << m_reports.join('\n').toStdString();
    EXPECT_EQ(store.offsetMs(), std::nullopt);
    EXPECT_EQ(store.zoomMsPerPixel(), std::nullopt);
    // Keeping something again still works.
    EXPECT_TRUE(store.setOffsetMs(3));
    m_reports.clear();
    EXPECT_EQ(open().offsetMs(), 3.0);
    EXPECT_TRUE(m_reports.isEmpty()) << m_reports.join('\n').toStdString();
}

TEST_F(SettingsFile, AFileThatCannotBeReadIsIgnoredWithOneLine) {
    // A folder where the file should be cannot be read even by root, unlike a file's mode.
    QDir().mkpath(path());
    SettingsStore store = open();
    ASSERT_EQ(m_reports.size(), 1);
    EXPECT_TRUE(m_reports[0].contains(QLatin1String("cannot be read")));
    EXPECT_EQ(store.offsetMs(), std::nullopt);
    EXPECT_FALSE(store.setOffsetMs(5));
    // A failed save is told by the return value alone and adds no report.
    EXPECT_EQ(m_reports.size(), 1);
}

TEST_F(SettingsFile, RecentChartsAreNewestFirstTenAtMostWithoutRepeats) {
    SettingsStore store = open();
    QStringList charts;
    for (int i = 0; i < 12; ++i) {
        charts << file("chart" + std::to_string(i) + ".zvl");
        EXPECT_TRUE(store.addRecentChart(charts.back()));
    }
    QStringList expected;
    // Twelve went in and ten fit, so charts 11 down to 2 remain and the oldest two, 0 and 1, fell
    // off.
    for (int i = 11; i >= 2; --i) {
        expected << charts[i];
    }
    EXPECT_EQ(store.recentCharts(), expected);

    // Opened again: moved to the front, not listed twice.
    EXPECT_TRUE(store.addRecentChart(charts[5]));
    expected.removeAll(charts[5]);
    expected.prepend(charts[5]);
    EXPECT_EQ(store.recentCharts(), expected);
    EXPECT_EQ(open().recentCharts(), expected);

    EXPECT_FALSE(store.addRecentChart(QStringLiteral("relative.zvl")));
    EXPECT_TRUE(store.removeRecentChart(charts[11]));
    expected.removeAll(charts[11]);
    // Nine are left: the refused relative path left no trace, and removing one did not bring back
    // charts 0 or 1.
    EXPECT_EQ(open().recentCharts(), expected);
}

// The cap holds for a list the file brings as well as for one the store builds: a file listing
// twelve (written by hand, or by a build with a larger cap) shows the newest ten.
TEST_F(SettingsFile, AFileListingTwelveRecentChartsShowsTheNewestTen) {
    QStringList charts;
    for (int i = 0; i < 12; ++i) {
        charts << file("listed" + std::to_string(i) + ".zvl");
    }
    // The file lists the newest first, so listed0 to listed9 stay and the last two are cut.
    // Cutting is no fault of the file and is not reported.
    writeRaw("[recent]\ncharts=" + charts.join(QStringLiteral(", ")).toStdString() + "\n");
    SettingsStore store = open();
    // As text, so a failure shows the names.
    EXPECT_EQ(store.recentCharts().join('\n').toStdString(),
              charts.mid(0, kMaxRecentCharts).join('\n').toStdString());
    EXPECT_TRUE(m_reports.isEmpty()) << m_reports.join('\n').toStdString();
}

// A single bad value is told too, in the same one line as several would be, and the good values
// beside it are kept.
TEST_F(SettingsFile, OneBadValueIsToldInOneLine) {
    writeRaw("[editor]\nzoomMsPerPixel=lots\nrateQuarters=2\n");
    SettingsStore store = open();
    ASSERT_EQ(m_reports.size(), 1);
    EXPECT_TRUE(m_reports[0].contains(QLatin1String("editor/zoomMsPerPixel")))
        << m_reports[0].toStdString();
    EXPECT_EQ(store.zoomMsPerPixel(), std::nullopt);
    EXPECT_EQ(store.rateQuarters(), 2);
}

TEST_F(SettingsFile, AGoneRecentChartIsDroppedAndNamed) {
    const QString kept = file("kept.zvl");
    const QString gone = file("gone.zvl");
    {
        SettingsStore store = open();
        store.addRecentChart(kept);
        store.addRecentChart(gone);
    }
    QFile::remove(gone);
    SettingsStore store = open();
    QStringList dropped;
    // The list passed in receives the paths this call left out, so that a caller can name them to
    // the user.
    EXPECT_EQ(store.recentCharts(&dropped), QStringList{kept});
    EXPECT_EQ(dropped, QStringList{gone});
    // Dropped from the file too: the file coming back does not bring it back.
    file("gone.zvl");
    EXPECT_EQ(open().recentCharts(), QStringList{kept});
}

TEST_F(SettingsFile, ValuesOutOfRangeAreRefused) {
    SettingsStore store = open();
    EXPECT_FALSE(store.setZoomMsPerPixel(0));
    EXPECT_FALSE(store.setZoomMsPerPixel(101));
    EXPECT_FALSE(store.setRateQuarters(5));
    EXPECT_FALSE(store.setOffsetMs(150.5));
    // NaN compares false with every bound, so a check for "too low or too high" alone would let it
    // through.
    EXPECT_FALSE(store.setOffsetMs(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(store.setEditorGeometry(QByteArray("not a geometry")));
    EXPECT_FALSE(store.setLastFolder(QString::fromLatin1(kOpenChartDialog), QStringLiteral("rel")));
    // The limit itself is allowed: -150 is kept, while 150.5 was refused above.
    EXPECT_TRUE(store.setOffsetMs(-150));
    EXPECT_EQ(open().offsetMs(), -150.0);
    EXPECT_EQ(open().zoomMsPerPixel(), std::nullopt);
}

TEST(WholeMs, RoundsHalfAwayFromZero) {
    EXPECT_EQ(WholeMs(23.4), 23);
    EXPECT_EQ(WholeMs(23.5), 24);
    // Adding a half and rounding down would give -8 here, so the negative half is the case that
    // tells the two methods apart.
    EXPECT_EQ(WholeMs(-8.5), -9);
    EXPECT_EQ(WholeMs(-0.4), 0);
}

} // namespace
} // namespace zuvalo::settings
