// The other games' charts in the chart editor: the "Choose Chart" window, a chart opened from a
// .sm as a new unsaved chart with its map and music, one refused for its lanes, and File >
// Export… (Ctrl+E) writing it for another game.
#include "fakes/FakeDialogs.h"
#include "fakes/FakeErrorBox.h"
#include "fakes/QtFiles.h"
#include "fakes/TickingPlayer.h"
#include "fakes/WindowTestMain.h"

#include "charts/ChartFiles.h"
#include "gui/editor/ChartEditorWindow.h"
#include "gui/editor/ChartFile.h"
#include "gui/editor/ChooseChartWindow.h"
#include "gui/editor/EditorCommands.h"
#include "gui/editor/TimelineView.h"

#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace zuvalo;
using namespace zuvalo::gui;
using namespace zuvalo::fakes;

namespace {

// Both charts share a map of 120 BPM, 500 ms a beat, and the offset of -0.5 puts beat 0 at 500 ms.
// Each has one measure of four rows, so a row is a beat. In the second chart the sixth lane on row
// 0 reads back as "R 500", and the 4 in the fifth lane on row 3 as "B 2000" (500 + 3 * 500).
const QByteArray kTwoCharts = "#TITLE:Two;\n#MUSIC:song.wav;\n#OFFSET:-0.5;\n#BPMS:0=120;\n"
                              "#NOTES:dance-solo:Ann:Easy:2::100000\n010000\n000000\n000000\n;\n"
                              "#NOTES:dance-solo:Bo:Hard:9::000001\n000000\n0000M0\n000040\n;\n";

} // namespace

// Each test drives a real editor window whose file dialogs, error box, player and chart chooser
// are replaced, so nothing waits for a user. A test queues its answers first, then opens, saves or
// exports, and checks the chart, the title, the status text and the files on disk. The folder is
// shared by all tests, so files written by one are still there for the next.
class ChartTravelTest : public QObject {
    Q_OBJECT

    FakeDialogs m_dialogs;
    std::unique_ptr<FakeErrorBox> m_box;
    std::unique_ptr<ChartEditorWindow> m_window;
    QTemporaryDir m_dir;
    std::vector<std::vector<charts::ChartEntry>> m_offered;
    std::optional<std::size_t> m_choice;

    ChartEditorWindow& window() { return *m_window; }
    QString file(const char* name, const QByteArray& bytes) {
        return fakes::WriteTestFile(m_dir.filePath(QString::fromLatin1(name)), bytes);
    }
    QString path(const char* name) { return m_dir.filePath(QString::fromLatin1(name)); }
    // The chart as step lines joined by semicolons, so one comparison covers lanes, times and
    // order.
    QString chart() {
        QStringList lines;
        for (const std::string& line : window().chartEditor().chart().toLines()) {
            lines << QString::fromStdString(line);
        }
        return lines.join(QLatin1Char(';'));
    }

private slots:
    void init() {
        // Assigned in place, so queued answers and recorded filters start empty for each test
        // while the object handed to the window stays the same.
        m_dialogs = FakeDialogs{};
        m_box = std::make_unique<FakeErrorBox>();
        m_window =
            std::make_unique<ChartEditorWindow>(std::make_unique<TickingPlayer>(), m_dialogs);
        m_offered.clear();
        // The second chart by default: a loader that ignored the choice and took the first would
        // fail.
        m_choice = 1;
        window().file().setChartChooser(
            [this](QWidget*, const std::vector<charts::ChartEntry>& entries) {
                m_offered.push_back(entries);
                return m_choice;
            });
        // Answers at once if the window asks about unsaved changes, so no modal question can block
        // a test.
        window().setUnsavedQuestion([](QWidget*) { return ChartFile::UnsavedAnswer::Discard; });
    }
    void cleanup() {
        // The window goes before the error box, the reverse of init, so the box is there as long
        // as the window lives.
        m_window.reset();
        m_box.reset();
    }

    void theChooseChartWindowOpensTheRowChosenWithEnter() {
        const std::vector<charts::ChartEntry> entries{{"Easy", "2", "Ann", 12},
                                                      {"Hard", "9", "", 340}};
        ChooseChartWindow chooser(entries, nullptr);
        QCOMPARE(chooser.windowTitle(), QStringLiteral("Choose Chart"));
        QCOMPARE(chooser.list().count(), 2);
        QCOMPARE(chooser.list().item(0)->text(),
                 QStringLiteral("Easy 2 \u00b7 Ann \u00b7 12 notes"));
        // With an empty author the row drops that part along with its separator.
        QCOMPARE(chooser.list().item(1)->text(), QStringLiteral("Hard 9 \u00b7 340 notes"));
        chooser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        // One Down reaches index 1 only if row 0 was already current when the window opened.
        QTest::keyClick(&chooser.list(), Qt::Key_Down);
        QTest::keyClick(&chooser.list(), Qt::Key_Return);
        QCOMPARE(chooser.result(), int(QDialog::Accepted));
        QCOMPARE(chooser.chosen(), std::optional<std::size_t>(1));

        ChooseChartWindow closed(entries, nullptr);
        closed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&closed));
        QTest::keyClick(&closed.list(), Qt::Key_Escape);
        QCOMPARE(closed.chosen(), std::nullopt);
    }

    void aChartOfAnotherGameOpensAsANewChartWithItsMapAndMusic() {
        file("song.wav", "not played: the fake player opens anything");
        QVERIFY(window().openChart(file("two.sm", kTwoCharts)));
        QCOMPARE(m_offered.size(), std::size_t{1});
        QCOMPARE(m_offered.front().size(), std::size_t{2});
        // The second chart: beat 0 at 500 ms, a roll on beat 3; the mine left out.
        QCOMPARE(chart(), QStringLiteral("R 500;B 2000"));
        // The chart has no file name although the title shows two.sm, so it does not count as a
        // step file already saved.
        QCOMPARE(window().chartEditor().fileName(), std::string());
        QVERIFY(!window().chartEditor().dirty());
        QCOMPARE(window().chartEditor().tempoMap().segments().front().beatMs, 500.0);
        QCOMPARE(window().windowTitle(), QStringLiteral("Chart Editor - two.sm"));
        QCOMPARE(QString::fromStdString(window().musicFile()), path("song.wav"));
        QVERIFY2(window().statusText().contains("1 roll kept as presses; 1 mine left out"),
                 qPrintable(window().statusText()));

        // Saved, it becomes a step file with its map beside it.
        m_dialogs.answers.push_back(path("mine"));
        // The answer is queued before the command because the dialog takes it while the command
        // runs. It has no ending; the file is written as mine.zvl.
        window().commands().trigger(QStringLiteral("file.saveAs"));
        QCOMPARE(fakes::ReadTestFile(path("mine.zvl")), QByteArray("R 500\r\nB 2000\r\n"));
        QVERIFY(QFile::exists(path("mine.tempo")));
        QCOMPARE(window().windowTitle(), QStringLiteral("Chart Editor - mine.zvl"));
    }

    void aChartOfOtherLanesOrNoneChosenChangesNothing() {
        QVERIFY(window().openChart(file("own.zvl", "L 100\r\n")));
        QVERIFY(!window().openChart(file("single.sm", "#BPMS:0=120;\n"
                                                      "#NOTES:dance-single::Easy:1::1000\n;\n")));
        QCOMPARE(m_box->shown.size(), qsizetype{1});
        QVERIFY2(m_box->shown.front().contains("This chart has 4 lanes (dance-single); only "
                                               "six-lane charts can be opened"),
                 qPrintable(m_box->shown.front()));
        // Now the chooser is cancelled: opening returns false, and the chart and title loaded from
        // own.zvl stay.
        m_choice.reset();
        QVERIFY(!window().openChart(file("two.sm", kTwoCharts)));
        QCOMPARE(chart(), QStringLiteral("L 100"));
        QCOMPARE(window().windowTitle(), QStringLiteral("Chart Editor - own.zvl"));
    }

    void exportWritesTheChartForAnotherGame() {
        // This step file has no tempo map, so the first export must fail with an error and write
        // no file.
        QVERIFY(window().openChart(file("own.zvl", "L 1000\r\nR 1251\r\n")));
        m_dialogs.answers.push_back(path("out.sm"));
        QTest::keyClick(&window().view(), Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(m_box->shown.size(), qsizetype{1});
        QVERIFY2(m_box->shown.front().contains("A tempo map is needed for .sm: Ctrl+B finds one"),
                 qPrintable(m_box->shown.front()));
        QVERIFY(!QFile::exists(path("out.sm")));

        // Beat 0 at 1000 ms and 500 ms a beat put the half beat at 1250 ms. The note at 1251
        // therefore moves by 1 ms, while the one at 1000 already fits.
        window().chartEditor().setTempoMap(tempo::TempoMap({{1000.0, 120.0, 4}}));
        const QByteArray step = fakes::ReadTestFile(path("own.zvl"));
        m_dialogs.answers.push_back(path("out.sm"));
        QTest::keyClick(&window().view(), Qt::Key_E, Qt::ControlModifier);
        // Still the one error from the first attempt, so the second export added none.
        QCOMPARE(m_box->shown.size(), qsizetype{1});
        QVERIFY2(window().statusText().contains(
                     "Exported to out.sm; 1 note moved by up to 1 ms to fit the rows of .sm"),
                 qPrintable(window().statusText()));
        // Reading the export back shows that it loads, holds both notes and takes its title from
        // the name of own.zvl.
        const charts::ReadChart back = charts::LoadChartFile(path("out.sm").toStdString(), 0);
        QCOMPARE(back.chart.title, std::string("own"));
        QCOMPARE(back.chart.notes.size(), std::size_t{2});
        // The step file and its map are not touched.
        QCOMPARE(fakes::ReadTestFile(path("own.zvl")), step);
        // The map was set only in memory, and exporting must not save it beside the step file.
        QVERIFY(!QFile::exists(path("own.tempo")));
        QVERIFY(m_dialogs.filters.last().contains("*.qua"));
    }

    void openOffersEveryChart() {
        window().chooseChart(); // no answer: cancelled
        QCOMPARE(m_dialogs.filters.last(),
                 QStringLiteral("All Charts|*.zvl;*.sm;*.ssc;*.osu;*.qua"));
    }
};

ZUVALO_WINDOW_TEST_MAIN(ChartTravelTest)
#include "ChartTravelTest.moc"
