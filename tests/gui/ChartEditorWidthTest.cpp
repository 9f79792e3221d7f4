// The chart editor's timeline in the window's width: it opens as wide as the narrowest
// timeline, and a wider window widens the lanes and the waveform, the mouse following them.
#include "fakes/FakeDialogs.h"
#include "fakes/FakeErrorBox.h"
#include "fakes/ScriptablePlayer.h"
#include "fakes/WindowTestMain.h"

#include "editor/Timeline.h"
#include "gui/editor/ChartEditorWindow.h"
#include "gui/editor/TimelineView.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zuvalo;
using namespace zuvalo::gui;
using namespace zuvalo::fakes;
using editor::Timeline;

class ChartEditorWidthTest : public QObject {
    Q_OBJECT

    FakeDialogs m_dialogs;
    FakeErrorBox m_box;
    QTemporaryDir m_dir;

private slots:
    void lanesWidenWithTheWindow() {
        ChartEditorWindow window(std::make_unique<ScriptablePlayer>(), m_dialogs);
        window.setUnsavedQuestion(
            [](QWidget*) { return ChartEditorWindow::UnsavedAnswer::Discard; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.view().width(), Timeline::kWidth);
        QCOMPARE(window.timeline().laneWidth(), Timeline::kLaneWidth);

        const QString path = m_dir.filePath(QStringLiteral("c.zvl"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("L 100\r\nB 100\r\n");
        out.close();
        QVERIFY(window.openChart(path));

        window.resize(window.width() + 1000, window.height());
        QTRY_COMPARE(window.timeline().laneWidth(), Timeline::kWidestLane);
        QCOMPARE(window.timeline().waveformWidth(), 160);
        // A click in the middle of the widened fifth lane, at its note's row, selects that note.
        window.timeline().setMsPerPixel(1, 0);
        window.timeline().setTopMs(0);
        const QPoint at(window.timeline().laneX(4) + Timeline::kWidestLane / 2,
                        static_cast<int>(window.timeline().yForMs(100)));
        QTest::mouseClick(&window.view(), Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(window.chartEditor().selectedCount(), std::size_t{1});
        QVERIFY(window.chartEditor().notes()[1].selected);
        QVERIFY(m_box.shown.isEmpty());
    }
};

ZUVALO_WINDOW_TEST_MAIN(ChartEditorWidthTest)
#include "ChartEditorWidthTest.moc"
