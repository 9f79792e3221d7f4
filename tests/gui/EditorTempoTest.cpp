// The chart editor's beat grid as the window shows it: the tempo window's fields and buttons as
// undo steps, the search on a worker with an injected source (applied, no steady beat, cancelled),
// and the grid and the notes' distances as drawn.
#include "fakes/WindowTestMain.h"

#include "editor/Chart.h"
#include "editor/ChartEditor.h"
#include "editor/Timeline.h"
#include "gui/editor/EditorTempo.h"
#include "gui/editor/GridPainter.h"
#include "gui/editor/TempoWindow.h"
#include "gui/editor/TimelineView.h"

#include <QDoubleSpinBox>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <atomic>
#include <thread>

using namespace zuvalo;
using namespace zuvalo::gui;
using editor::Timeline;
using tempo::TempoSegment;

namespace {

using Candidates = std::vector<std::vector<TempoSegment>>;

// Goes through the step line parser, so the notes are made as a chart's own would be. Each one is
// an A step, which the drawing tests look for in lane 1, leaving lane 5 free for sampling the
// grid.
editor::Chart NotesAt(const std::vector<std::int32_t>& times) {
    StepList lines;
    for (const std::int32_t ms : times) {
        lines.push_back("A " + std::to_string(ms));
    }
    return editor::Chart::fromLines(lines);
}

// Notes on the beats of `bpm` from `firstMs`, `count` of them.
std::vector<std::int32_t> Beats(double firstMs, double bpm, int count) {
    std::vector<std::int32_t> times;
    for (int i = 0; i < count; ++i) {
        // Each beat is counted from firstMs and rounded by itself, so rounding errors do not add
        // up. Beats(250, 120, 20) gives 250, 750, 1250 and so on up to 9750.
        times.push_back(static_cast<std::int32_t>(std::lround(firstMs + i * 60000.0 / bpm)));
    }
    return times;
}

} // namespace

// Drives EditorTempo with a bare widget and a real TimelineView in place of the whole editor
// window. The callbacks set in init() stand for what that window would supply: the cursor, the
// music's path and the notice of a change.
class EditorTempoTest : public QObject {
    Q_OBJECT

    editor::ChartEditor m_editor;
    editor::Timeline m_timeline;
    std::unique_ptr<QWidget> m_window;
    // Created with m_window as its parent, so it goes when the window does and is not deleted
    // here.
    TimelineView* m_view = nullptr;
    std::unique_ptr<EditorTempo> m_tempo;
    // Read through the cursorMs callback. Changing it notifies nobody, so a test calls
    // showWindow() or refresh() before it looks at the fields again.
    std::int32_t m_cursor = 0;
    int m_changes = 0;

    // Finds a control by type and object name, so renaming one in the tempo window breaks these
    // tests. A missing control ends the run through qFatal, which lets callers use the result
    // without a null check. Call showWindow() first.
    template <typename T> T* field(const char* name) {
        T* found = m_tempo->window()->findChild<T*>(QString::fromLatin1(name));
        if (found == nullptr) {
            qFatal("no %s in the tempo window", name);
        }
        return found;
    }
    // Enters a value as a user would: selecting everything makes the typed text replace the old
    // value, and Return commits it.
    void enter(QAbstractSpinBox* box, const QString& text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }
    std::vector<TempoSegment> segments() const { return m_editor.tempoMap().segments(); }
    // The view drawn at 2 ms a pixel from `topMs` on.
    QImage draw(std::int64_t topMs) {
        // The top is set after the zoom, so topMs holds whatever the zoom change does to the
        // position. The view is 600 pixels high, so draw(1900) reaches to about 3100 ms, past
        // every time the drawing tests sample.
        m_timeline.setMsPerPixel(2, 0);
        m_timeline.setTopMs(topMs);
        QImage image(m_view->size(), QImage::Format_RGB32);
        m_view->render(&image);
        return image;
    }
    // How bright a row of the last lane is, away from any note.
    int rowLevel(const QImage& image, std::int32_t ms) {
        // The row comes from the timeline as it stands now, not from the image, so the image must
        // have been drawn with the same zoom and top.
        const int y = static_cast<int>(std::floor(m_timeline.yForMs(ms)));
        return qGray(image.pixel(Timeline::laneLeft(5) + Timeline::kLaneWidth / 2, y));
    }
    // Pixels of a colour near a note's row in its lane.
    int colouredNear(const QImage& image, int lane, std::int32_t ms, QColor colour) {
        const int y = static_cast<int>(std::floor(m_timeline.yForMs(ms)));
        int count = 0;
        // Looks at the note's row and the 20 above it, which is 40 ms back at the zoom of draw().
        // For the note at 2740 that is 2700 to 2740.
        for (int row = y - 20; row <= y; ++row) {
            for (int x = Timeline::laneLeft(lane); x < Timeline::laneLeft(lane + 1); ++x) {
                const QColor pixel = image.pixelColor(x, row);
                // Adds 1 for a pixel within 40 of the colour in all three channels, so blended
                // edges of text count too. The two label colours differ by 159 in red and 191 in
                // blue, so no pixel can match both.
                count += std::abs(pixel.red() - colour.red()) < 40 &&
                         std::abs(pixel.green() - colour.green()) < 40 &&
                         std::abs(pixel.blue() - colour.blue()) < 40;
            }
        }
        return count;
    }

private slots:
    // Qt Test runs this before each test function and each data row. The editor and timeline are
    // assigned in place, after cleanup() has removed the view and EditorTempo that were built on
    // them.
    void init() {
        m_editor = editor::ChartEditor();
        m_timeline = editor::Timeline();
        m_window = std::make_unique<QWidget>();
        m_view = new TimelineView(m_editor, m_timeline, m_window.get());
        // The window is never shown, so nothing else gives the view a size, and draw() takes its
        // image size from here.
        m_view->resize(Timeline::kWidth, 600);
        m_tempo = std::make_unique<EditorTempo>(m_editor, *m_view, *m_window);
        m_cursor = 0;
        m_changes = 0;
        m_tempo->cursorMs = [this] {
            return m_cursor;
        };
        // No such file is needed: the tests that search replace the source before they call
        // findTempo(), and the source just receives this path.
        m_tempo->musicPath = [] {
            return std::string("song.ogg");
        };
        m_tempo->onChanged = [this] {
            ++m_changes;
        };
    }
    void cleanup() {
        // EditorTempo was given the view and the window, so it must go before the window takes the
        // view with it.
        m_tempo.reset();
        m_window.reset();
    }

    // The segment shown is the one in force at the cursor: 12000 is past 10100, so the second one
    // is.
    void windowShowsTheSegmentAtTheCursor() {
        m_editor.setTempoMap(tempo::TempoMap({{100.0, 120.0, 4}, {10100.0, 90.0, 3}}));
        m_cursor = 12000;
        m_tempo->showWindow();
        QCOMPARE(field<QDoubleSpinBox>("bpm")->value(), 90.0);
        QCOMPARE(field<QDoubleSpinBox>("firstBeat")->value(), 10100.0);
        QCOMPARE(field<QSpinBox>("beatsPerBar")->value(), 3);
        m_cursor = 0; // before the first beat: the first segment
        m_tempo->refresh();
        QCOMPARE(field<QDoubleSpinBox>("bpm")->value(), 120.0);
        QCOMPARE(field<QDoubleSpinBox>("firstBeat")->value(), 100.0);
    }

    void eachFieldEnteredIsOneUndoStep() {
        m_editor.setTempoMap(tempo::TempoMap({{100.0, 120.0, 4}, {10100.0, 90.0, 3}}));
        m_cursor = 12000;
        m_tempo->showWindow();
        enter(field<QDoubleSpinBox>("bpm"), QStringLiteral("92.5"));
        enter(field<QSpinBox>("beatsPerBar"), QStringLiteral("4"));
        // The moved beat, 10110.25, is still before the cursor at 12000, so the second segment
        // stays the one being edited.
        enter(field<QDoubleSpinBox>("firstBeat"), QStringLiteral("10110.25"));
        QCOMPARE(segments().at(1), (TempoSegment{10110.25, 92.5, 4}));
        QCOMPARE(segments().at(0), (TempoSegment{100.0, 120.0, 4}));
        QVERIFY(m_changes >= 3);
        // Steps come back newest first: the first beat returns to 10100 while the 92.5 BPM and 4
        // beats entered earlier remain. Typing "92.5" takes several key presses but leaves one
        // step.
        QVERIFY(m_editor.undo());
        QCOMPARE(segments().at(1), (TempoSegment{10100.0, 92.5, 4}));
        QVERIFY(m_editor.undo());
        QVERIFY(m_editor.undo());
        QCOMPARE(segments().at(1), (TempoSegment{10100.0, 90.0, 3}));
        QVERIFY(m_editor.undo()); // the map itself
        QVERIFY(!m_editor.canUndo());
    }

    // Adding and removing both act at the cursor, and each is one undo step, so the three clicks
    // take three undos back to an empty map.
    void addAndRemoveASegmentAtTheCursor() {
        m_cursor = 1000;
        m_tempo->showWindow();
        QVERIFY(!field<QPushButton>("removeSegment")->isEnabled());
        // No map yet: the first segment starts at the cursor.
        field<QPushButton>("addSegment")->click();
        QCOMPARE(segments(), (std::vector<TempoSegment>{{1000.0, TempoWindow::kNewMapBpm, 4}}));
        m_cursor = 5200; // the beat line nearest is 5000 ms
        m_tempo->refresh();
        field<QPushButton>("addSegment")->click();
        QCOMPARE(segments().size(), 2U);
        // The new segment starts on a beat line counted from 1000, not at the cursor's 5200. A
        // different kNewMapBpm must still put the line nearest to 5200 at 5000, or this
        // expectation changes.
        QCOMPARE(segments().at(1).beatMs, 5000.0);
        QCOMPARE(field<QDoubleSpinBox>("firstBeat")->value(), 5000.0);
        field<QPushButton>("removeSegment")->click();
        QCOMPARE(segments().size(), 1U);
        QVERIFY(m_editor.undo());
        QCOMPARE(segments().size(), 2U);
        QVERIFY(m_editor.undo());
        QVERIFY(m_editor.undo());
        QVERIFY(m_editor.tempoMap().empty());
    }

    void searchReplacesTheMapAndKeepsTheAlternatives() {
        m_editor.load(NotesAt(Beats(250, 120, 20)), "take.zvl");
        std::string askedFor;
        // Runs on the worker thread and writes a local by reference, so askedFor is read only
        // after the worker is no longer busy. The first candidate becomes the map and the second
        // is kept as an alternative.
        m_tempo->setSource([&](const std::string& path, const std::atomic<bool>&) {
            askedFor = path;
            return Candidates{{{250.0, 120.0, 4}}, {{250.0, 80.0, 4}}};
        });
        m_tempo->findTempo();
        QVERIFY(m_tempo->statusText().contains(QStringLiteral("Finding the tempo")));
        // QTRY_VERIFY processes events while it waits, so the window's thread is not blocked
        // during the search.
        QTRY_VERIFY(!m_tempo->worker().busy());
        QCOMPARE(askedFor, std::string("song.ogg"));
        QCOMPARE(segments(), (std::vector<TempoSegment>{{250.0, 120.0, 4}}));
        QVERIFY(m_editor.dirty());
        QVERIFY(m_tempo->statusText().contains(QStringLiteral("Tempo found in the music")));
        QVERIFY(m_tempo->statusText().contains(QStringLiteral("Tempo 120.000 BPM")));
        // One undo step brings back the map as it was (none).
        QVERIFY(m_editor.undo());
        QVERIFY(m_editor.tempoMap().empty());

        // The alternatives outlive the undo: they are still worked out from the tempo found,
        // though the map is empty again.
        m_tempo->showWindow();
        auto* list = field<QListWidget>("alternatives");
        QStringList texts;
        for (int i = 0; i < list->count(); ++i) {
            texts << list->item(i)->text();
        }
        QVERIFY2(texts.size() >= 4, qPrintable(texts.join(QLatin1Char('|'))));
        // From 120 BPM at 250 ms: doubled is 240, halved is 60, and half a beat is 250 ms, which
        // puts the later first beat at 0.500 s.
        QCOMPARE(texts.at(0), QStringLiteral("\u00d72: 240.000 BPM"));
        QCOMPARE(texts.at(1), QStringLiteral("\u00d7\u00bd: 60.000 BPM"));
        QVERIFY(texts.at(2).startsWith(QStringLiteral("Half a beat later: 120.000 BPM, first beat "
                                                      "at 0.500 s")));
        QVERIFY(
            texts.contains(QStringLiteral("From the music: 80.000 BPM, first beat at 0.250 s")));
        // The button uses the current row, so the row is chosen first. Row 1 is the halved tempo,
        // and its first beat stays at 250.
        list->setCurrentRow(1);
        field<QPushButton>("useAlternative")->click();
        QCOMPARE(segments(), (std::vector<TempoSegment>{{250.0, 60.0, 4}}));
    }

    // An empty candidate list means that the source found no beat. No notes are loaded either, and
    // the map must come out equal to the one before.
    void noSteadyBeatLeavesTheMap() {
        const tempo::TempoMap before({{0.0, 100.0, 4}});
        m_editor.setTempoMap(before);
        m_tempo->setSource(
            [](const std::string&, const std::atomic<bool>&) { return Candidates{}; });
        m_tempo->findTempo();
        QTRY_VERIFY(!m_tempo->worker().busy());
        QCOMPARE(m_editor.tempoMap(), before);
        QVERIFY(m_tempo->statusText().contains(QStringLiteral("No steady beat found")));
    }

    // The exception is thrown on the worker and must not escape it. The notes, 600 ms apart, then
    // give 100 BPM, and the status line carries both that outcome and the exception's text.
    void unreadableMusicLeavesTheNotesToDecide() {
        m_editor.load(NotesAt(Beats(300, 100, 24)), "take.zvl");
        m_tempo->setSource([](const std::string&, const std::atomic<bool>&) -> Candidates {
            throw std::runtime_error("song.ogg: not a music file");
        });
        m_tempo->findTempo();
        QTRY_VERIFY(!m_tempo->worker().busy());
        QCOMPARE(segments().size(), 1U);
        QVERIFY(std::abs(segments().at(0).bpm - 100.0) < 0.05);
        const QString status = m_tempo->statusText();
        QVERIFY2(status.contains(QStringLiteral("Tempo found from the notes")) &&
                     status.contains(QStringLiteral("not a music file")),
                 qPrintable(status));
    }

    void cancelledSearchChangesNothing() {
        std::atomic<bool> started{false};
        m_tempo->setSource([&](const std::string&, const std::atomic<bool>& cancel) {
            // Tells the test that the search is inside the source. Without it, cancel() could come
            // before the source ran and the loop below would go untested.
            started = true;
            while (!cancel.load()) {
                std::this_thread::yield();
            }
            // A usable result is returned even after the cancel, so an empty map shows that it was
            // dropped and not merely absent.
            return Candidates{{{0.0, 120.0, 4}}};
        });
        m_tempo->findTempo();
        QTRY_VERIFY(started.load());
        m_tempo->cancel();
        QVERIFY(!m_tempo->worker().busy());
        // Lets anything the worker had queued for this thread arrive before the map is checked.
        QCoreApplication::processEvents();
        QVERIFY(m_editor.tempoMap().empty());
        QVERIFY(m_tempo->statusText().contains(QStringLiteral("stopped")));
        // Going with a search running joins it.
        started = false;
        m_tempo->findTempo();
        QTRY_VERIFY(started.load());
        // The source still refers to the local flag, so the worker has to be stopped and joined
        // here, before the test returns. The reset in cleanup() then finds nothing to do.
        m_tempo.reset();
    }

    void divisorSnapAndQuantize() {
        m_editor.load(NotesAt({0, 130, 240}), "take.zvl");
        QVERIFY(m_tempo->statusText().contains(QStringLiteral("Grid 4 lines a beat (, .)")));
        QVERIFY(m_tempo->statusText().contains(QStringLiteral("Snap off (S)")));
        m_editor.selectAll();
        m_tempo->quantize(); // no map: nothing moves, and it says why
        QVERIFY(!m_editor.canUndo());
        QVERIFY(m_tempo->statusText().contains(QStringLiteral("No tempo map")));
        m_editor.setTempoMap(tempo::TempoMap({{0.0, 120.0, 4}}));
        for (int i = 0; i < 3; ++i) {
            m_tempo->coarser();
        }
        QCOMPARE(m_editor.divisor(), 1);
        QVERIFY(m_tempo->statusText().contains(QStringLiteral("Grid 1 line a beat")));
        m_tempo->finer();
        QCOMPARE(m_editor.divisor(), 2);
        m_tempo->quantize();
        // Two lines a beat at 120 BPM are 250 ms apart. 130 is 120 from the line at 250 and 130
        // from the one at 0, so it moves forward; 240 goes to the same line, and both notes are
        // kept.
        QCOMPARE(m_editor.notes().at(1).timeMs, 250);
        QCOMPARE(m_editor.notes().at(2).timeMs, 250);
        QVERIFY(m_editor.undo());
        QCOMPARE(m_editor.notes().at(1).timeMs, 130);
        m_tempo->toggleSnap();
        QVERIFY(m_editor.snap());
        QVERIFY(m_tempo->statusText().contains(QStringLiteral("Snap on (S)")));
    }

    void gridLinesAtDistinctStrengths() {
        m_editor.setTempoMap(tempo::TempoMap({{0.0, 120.0, 4}}));
        const QImage image = draw(1900);
        // 2000: a bar's first beat; 2500: a beat; 2125: a line between beats; 2060: no line.
        const int bar = rowLevel(image, 2000);
        const int beat = rowLevel(image, 2500);
        // 2125 is 225 ms below the top, or 112.5 pixels, so the floor in rowLevel() has to agree
        // with the row the grid is painted on.
        const int division = rowLevel(image, 2125);
        const int none = rowLevel(image, 2060);
        QVERIFY2(
            bar > beat && beat > division && division > none,
            qPrintable(QStringLiteral("%1 %2 %3 %4").arg(bar).arg(beat).arg(division).arg(none)));
        m_tempo->toggleGrid();
        QVERIFY(!m_view->gridShown());
        QVERIFY(m_tempo->statusText().contains(QStringLiteral("hidden (G)")));
        const QImage hidden = draw(1900);
        // With the grid hidden, the row of the bar line must be as dark as a row that never had a
        // line.
        QCOMPARE(rowLevel(hidden, 2000), none);
    }

    void distancesBesideNotesOffTheGrid() {
        m_editor.load(NotesAt({2023, 2497, 2740}), "take.zvl");
        m_editor.setTempoMap(tempo::TempoMap({{0.0, 120.0, 4}}));
        const QImage image = draw(1900);
        // These two have to follow the colours the labels are painted in. If they differ, the
        // checks for more than 5 pixels fail, while the checks for 0 would pass without proving
        // anything.
        const QColor late(255, 176, 64);
        const QColor early(96, 208, 255);
        QVERIFY(colouredNear(image, 1, 2023, late) > 5); // +23
        QCOMPARE(colouredNear(image, 1, 2497, late), 0); // -3: within 5 ms
        QCOMPARE(colouredNear(image, 1, 2497, early), 0);
        QVERIFY(colouredNear(image, 1, 2740, early) > 5); // -10 from 2750 (4 lines a beat)
        QCOMPARE(colouredNear(image, 1, 2740, late), 0);
    }

    // The 5 ms limit is tested on the unrounded distance and is exclusive: 5.0 gives no label,
    // while 5.01 does and then rounds to "+5". A half rounds up, so 6.5 gives "+7".
    void offGridLabels_data() {
        QTest::addColumn<double>("offMs");
        QTest::addColumn<QString>("label");
        QTest::newRow("late") << 23.4 << QStringLiteral("+23");
        QTest::newRow("early") << -12.0 << QStringLiteral("-12");
        QTest::newRow("rounds up") << 6.5 << QStringLiteral("+7");
        QTest::newRow("just over") << 5.01 << QStringLiteral("+5");
        QTest::newRow("on the edge") << 5.0 << QString();
        QTest::newRow("near") << -4.9 << QString();
        QTest::newRow("on the line") << 0.0 << QString();
    }
    void offGridLabels() {
        QFETCH(double, offMs);
        QFETCH(QString, label);
        QCOMPARE(OffGridLabel(offMs), label);
    }
};

// The class is defined in this source file, so its moc code is included below, after the
// definition it needs.
ZUVALO_WINDOW_TEST_MAIN(EditorTempoTest)
#include "EditorTempoTest.moc"
