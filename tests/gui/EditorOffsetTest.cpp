// The author's offset in the chart editor: Ctrl+L takes it off the selection as one undo step
// (or says there is none), the status line shows it, and Ctrl+K opens the calibration window,
// whose kept result the status line shows at once. The settings live in a scratch folder.
#include "fakes/FakeDialogs.h"
#include "fakes/ScriptablePlayer.h"
#include "fakes/WindowTestMain.h"

#include "calibration/ClickTrack.h"
#include "gui/calibration/CalibrationWindow.h"
#include "gui/editor/ChartEditorWindow.h"
#include "gui/editor/TimelineView.h"
#include "settings/SettingsStore.h"

#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

using namespace zuvalo;
using namespace zuvalo::gui;
using namespace zuvalo::fakes;

namespace {

// Marks a table row with no offset. Zero and negative numbers are real offsets, so none of them
// could serve. NaN does not equal even itself, hence the std::isnan checks.
constexpr double kNoOffset = std::numeric_limits<double>::quiet_NaN();

} // namespace

// Runs the editor against a real settings store on a temporary file, with scripted players in
// place of sound. A test first puts an offset into the store, then calls open, which builds the
// window and wires the store in, and then presses keys. Results are read from the chart's lines,
// the status line and the undo state. The calibration test instead plays a user's part by moving
// the click player's position by hand, with no real time passing.
class EditorOffsetTest : public QObject {
    Q_OBJECT

    FakeDialogs m_dialogs;
    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<settings::SettingsStore> m_store;
    // Lines the store reports while a test runs. cleanup fails the test if there are any.
    QStringList m_reported;
    std::unique_ptr<ChartEditorWindow> m_window;
    // Belongs to the calibration window, so it must not be used once that window has been deleted.
    ScriptablePlayer* m_clicks = nullptr; // the calibration window's player, once made

    ChartEditorWindow& window() { return *m_window; }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&window().view(), k, modifiers);
    }
    // The whole chart as one string, in the form `open` takes, so that a table row can hold the
    // chart before and after.
    QString chart() {
        QStringList lines;
        for (const std::string& line : window().chartEditor().chart().toLines()) {
            lines << QString::fromStdString(line);
        }
        return lines.join(QLatin1Char(';'));
    }
    QString settingsPath() const {
        return m_config->filePath(QStringLiteral("zuvalo-stepgen.conf"));
    }
    // An editor on `lines` (";" between them) with the scratch settings wired in.
    void open(const QString& lines, bool wired = true) {
        m_window =
            std::make_unique<ChartEditorWindow>(std::make_unique<ScriptablePlayer>(), m_dialogs);
        window().setUnsavedQuestion(
            [](QWidget*) { return ChartEditorWindow::UnsavedAnswer::Discard; });
        // Left out, the window has neither a store nor a player for calibration, as
        // withoutSettingsBothCommandsAreOff needs.
        if (wired) {
            window().setSettings(*m_store);
            window().setCalibrationPlayer([this] {
                auto player = std::make_unique<ScriptablePlayer>();
                player->lengthMs = calibration::kClickTrackMs;
                // Kept before the return hands the player over; this is also how a test can tell
                // that a player was asked for.
                m_clicks = player.get();
                return player;
            });
        }
        StepList steps;
        for (const QString& line : lines.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            steps.push_back(line.toStdString());
        }
        QVERIFY(window().openSteps(steps, {}));
        window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
        window().view().setFocus();
    }

private slots:
    // Makes the store but no window: a test can keep an offset first and then see it in an editor
    // that starts with it.
    void init() {
        m_config = std::make_unique<QTemporaryDir>();
        QVERIFY(m_config->isValid());
        m_reported.clear();
        m_store = std::make_unique<settings::SettingsStore>(
            settingsPath(), [this](const QString& line) { m_reported << line; });
        m_clicks = nullptr;
    }
    // The window works with the store by reference, so it goes first. The reports are checked last
    // and so include whatever came up while both were closing.
    void cleanup() {
        m_window.reset();
        m_store.reset();
        QVERIFY2(m_reported.isEmpty(), qPrintable(m_reported.join('\n')));
    }

    void ctrlLTakesTheOffsetOff_data() {
        QTest::addColumn<double>("kept"); // NaN: none kept
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("said");
        const QString two = QStringLiteral("L 100;A 200");
        // The offset is subtracted: 100 - 23 = 77 and 200 - 23 = 177. A negative offset therefore
        // moves notes later, as in the next row, where 100 + 8 = 108.
        QTest::newRow("23 ms late: 23 ms earlier")
            << 23.0 << two << "L 77;A 177"
            << "Moved 23 ms earlier: your offset +23 ms taken off";
        QTest::newRow("8 ms early: 8 ms later") << -8.0 << two << "L 108;A 208"
                                                << "Moved 8 ms later: your offset -8 ms taken off";
        // -22.5 becomes -23, so 100 goes to 123. Rounding halves upwards would give -22 and 122.
        QTest::newRow("half a ms rounds away from zero") << -22.5 << two << "L 123;A 223"
                                                         << "Moved 23 ms later";
        // 10 - 23 would be -13, so that note stops at 0 while the other still moves the full 23 ms
        // to 177. The gap between them shrinks from 190 to 177 ms.
        QTest::newRow("a note near the start stops at 0 ms") << 23.0 << "L 10;A 200"
                                                             << "L 0;A 177"
                                                             << "Moved 23 ms earlier";
        QTest::newRow("no offset kept")
            << kNoOffset << two << two << "No offset yet: calibrate with Ctrl+K";
        // 0.4 rounds to 0. An offset is kept, so the message differs from the one for no offset,
        // though the chart stays the same in both.
        QTest::newRow("an offset of 0 ms")
            << 0.4 << two << two << "Nothing moved: your offset is 0 ms";
        // Neither note can go earlier, so this has to count as no move at all and leave no undo
        // step.
        QTest::newRow("a selection already at 0 ms") << 23.0 << "L 0;A 0"
                                                     << "L 0;A 0"
                                                     << "Nothing moved: the selection is at 0 ms";
    }
    void ctrlLTakesTheOffsetOff() {
        QFETCH(double, kept);
        QFETCH(QString, start);
        QFETCH(QString, expected);
        QFETCH(QString, said);
        // For a NaN row the store is left untouched, which is the state before any calibration.
        if (!std::isnan(kept)) {
            QVERIFY(m_store->setOffsetMs(kept));
        }
        open(start);
        // The command works on the selection, so everything is selected first.
        key(Qt::Key_A, Qt::ControlModifier);
        key(Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(chart(), expected);
        // The leading line break checks that the message starts a line of its own. Some rows give
        // only its beginning.
        QVERIFY2(window().statusText().contains("\n" + said), qPrintable(window().statusText()));
        // Rows that expect the same chart also expect no undo step and no unsaved mark.
        const bool moved = expected != start;
        QCOMPARE(window().chartEditor().canUndo(), moved);
        QCOMPARE(window().chartEditor().dirty(), moved);
        if (moved) {
            key(Qt::Key_Z, Qt::ControlModifier); // one step undoes the whole move
            QCOMPARE(chart(), start);
            QVERIFY(!window().chartEditor().canUndo());
        }
    }

    void theStatusLineShowsTheKeptOffset_data() {
        QTest::addColumn<double>("kept");
        QTest::addColumn<QString>("shown");
        QTest::newRow("late") << 23.0 << "Your offset +23 ms (Ctrl+L)";
        // Rounded to whole milliseconds for display: -7.6 shows as -8.
        QTest::newRow("early, rounded") << -7.6 << "Your offset -8 ms (Ctrl+L)";
        QTest::newRow("none yet") << kNoOffset << "Your offset: none yet (Ctrl+K)";
    }
    void theStatusLineShowsTheKeptOffset() {
        QFETCH(double, kept);
        QFETCH(QString, shown);
        if (!std::isnan(kept)) {
            QVERIFY(m_store->setOffsetMs(kept));
        }
        open(QStringLiteral("L 100"));
        QVERIFY2(window().statusText().contains(shown), qPrintable(window().statusText()));
    }

    void withoutSettingsBothCommandsAreOff() {
        open(QStringLiteral("L 100"), false);
        key(Qt::Key_A, Qt::ControlModifier);
        key(Qt::Key_K, Qt::ControlModifier);
        QVERIFY(window().calibrationWindow() == nullptr);
        key(Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(chart(), QStringLiteral("L 100"));
        // Both the offset display and the "No offset yet" message contain this word, so neither
        // may appear.
        QVERIFY(!window().statusText().contains("offset"));
    }

    void ctrlKCalibratesAndTheStatusLineFollowsAtOnce() {
        // An old offset unlike the new result, so that the status line shows which of the two is
        // in force.
        QVERIFY(m_store->setOffsetMs(12));
        open(QStringLiteral("L 100"));
        key(Qt::Key_K, Qt::ControlModifier);
        CalibrationWindow* calibration = window().calibrationWindow();
        QVERIFY(calibration != nullptr);
        QVERIFY(m_clicks != nullptr);
        QCOMPARE(calibration->windowTitle(), QStringLiteral("Calibration"));
        QVERIFY(calibration->isVisible());
        key(Qt::Key_K, Qt::ControlModifier); // open already: the same window
        QCOMPARE(window().calibrationWindow(), calibration);

        // Hands the key straight to the calibration window, so the test does not depend on which
        // window has the focus.
        const auto press = [calibration](Qt::Key k) {
            const QKeyEvent event(QEvent::KeyPress, k, Qt::NoModifier);
            calibration->calibrationKey(event);
        };
        // The first Space starts the click track; the ones in the loop are the taps.
        press(Qt::Key_Space);
        QVERIFY(m_clicks->playing());
        for (int i = 0; i < calibration::kClicks; ++i) {
            // The position is set first and tick lets the window take it in, then the tap is made,
            // 23 ms after its click.
            m_clicks->positionMs = calibration::ClickTimeMs(i) + 23;
            calibration->tick();
            press(Qt::Key_Space);
        }
        // Past the last click the run is over, but its result is not kept until Enter: the status
        // line must still show the old 12 ms.
        m_clicks->positionMs = calibration::ClickTimeMs(calibration::kClicks - 1) + 500;
        calibration->tick();
        QVERIFY2(window().statusText().contains("Your offset +12 ms"),
                 qPrintable(window().statusText()));
        // Kept: in the settings file and on the status line at once. A position of n ms stands
        // for n to n + 1, so presses read 23 ms after each click are 23.5 ms late.
        press(Qt::Key_Return);
        QVERIFY(!calibration->isVisible());
        QVERIFY2(window().statusText().contains("Your offset +24 ms"),
                 qPrintable(window().statusText()));
        // A second store reads the file afresh, so the value was really written. It is kept as
        // 23.5; only the display rounds it to 24.
        QCOMPARE(settings::SettingsStore(settingsPath()).offsetMs(), 23.5);

        // Closed, it goes; Ctrl+K then makes a new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A closed window is deleted by a posted event, which the call above delivers at once.
        // `calibration` and `m_clicks` are not to be used from here on.
        QVERIFY(window().calibrationWindow() == nullptr);
        key(Qt::Key_K, Qt::ControlModifier);
        QVERIFY(window().calibrationWindow() != nullptr);
    }
};

ZUVALO_WINDOW_TEST_MAIN(EditorOffsetTest)
#include "EditorOffsetTest.moc"
