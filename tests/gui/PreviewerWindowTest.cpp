// The previewer window: what only the window shows over its rules (dialogs, the Play button,
// which control's keys give test notes, the error box, closing and showing again).
#include "fakes/FakeDialogs.h"
#include "fakes/FakeErrorBox.h"
#include "fakes/QtFiles.h"
#include "fakes/ScriptablePlayer.h"
#include "fakes/WindowTestMain.h"

#include "gui/previewer/Tplaybackfrm.h"
#include "gui/recorder/TForm1.h"
#include "stepdata/Lanes.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace zuvalo;
using namespace zuvalo::gui;
using namespace zuvalo::fakes;

// Drives one real window per test through a scripted player and scripted dialogs, so no sound
// output or user is needed. Qt Test calls init before and cleanup after each test and each data
// row, which means no window state carries over between them. Scheduler steps come from calling
// Timer1.tick() directly, so a test decides how many ticks happen.
class PreviewerWindowTest : public QObject {
    Q_OBJECT

    FakeDialogs m_dialogs;
    // The player counts its calls into this member rather than into itself. It is declared before
    // m_form, so it outlives the window and the player inside it.
    ScriptablePlayer::Calls m_calls;
    // Valid from init until cleanup resets the window.
    ScriptablePlayer* m_player = nullptr; // owned by the window
    std::unique_ptr<FakeErrorBox> m_box;
    std::unique_ptr<Tplaybackfrm> m_form;
    // One directory serves the whole run, so a file written by one test is still there for the
    // next. Names meant to be absent, such as missing.zvl, must not be created by any test.
    QTemporaryDir m_dir;

    Tplaybackfrm& form() { return *m_form; }
    // The count includes the receptors that are there before any note, so tests compare it with an
    // earlier count and not with zero.
    std::size_t sprites() { return form().DXSpriteEngine1.Count(); }

    QString stepFile(const QByteArray& bytes) {
        return fakes::WriteTestFile(m_dir.filePath(QStringLiteral("chart.zvl")), bytes);
    }
    // Load Step File and Load Track File through their buttons and the dialogs, then "Play".
    void loadAndPlay(const QByteArray& chart) {
        // The dialogs hand out answers in the order they are asked, so the step file must come
        // first and the track second. song.ogg is never written: the scripted player opens any
        // name unless openError is set.
        m_dialogs.answers = {stepFile(chart), m_dir.filePath(QStringLiteral("song.ogg"))};
        QTest::mouseClick(form().Button1, Qt::LeftButton);
        QTest::mouseClick(form().Button2, Qt::LeftButton);
        QTest::mouseClick(form().Button3, Qt::LeftButton);
    }

    // Focus is reported for the active window, so tests that look at the focus widget must wait
    // here before they press keys or compare.
    void showActive() {
        form().showAndRaise();
        QVERIFY(QTest::qWaitForWindowActive(&form()));
    }

private slots:
    // The dialogs and call counts are reset before the window is built on them, and the error box
    // exists before the window so that errors from construction on are caught.
    void init() {
        m_dialogs = FakeDialogs{};
        m_calls = {};
        m_box = std::make_unique<FakeErrorBox>();
        auto player = std::make_unique<ScriptablePlayer>(m_calls);
        // The pointer is taken before ownership moves into the window; afterwards the local player
        // is empty.
        m_player = player.get();
        m_player->lengthMs = 60'000;
        m_form = std::make_unique<Tplaybackfrm>(std::move(player), m_dialogs);
    }
    void cleanup() {
        // The window goes first, because it uses the dialogs and may still report to the error box
        // while it is being destroyed.
        m_form.reset();
        m_box.reset();
    }

    void loadButtonsAskWithTheirFilters() {
        QTest::mouseClick(form().Button1, Qt::LeftButton);
        QTest::mouseClick(form().Button2, Qt::LeftButton);
        // The whole list is compared, so the order of the two requests and the closing semicolon
        // of the music filter count too.
        QCOMPARE(m_dialogs.filters,
                 (QStringList{"All Supported Packs|*.zvl",
                              "All Music Files|*.wav;*.mp3;*.midi;*.mid;*.ogg;"}));
        // Both cancelled: nothing changed.
        QCOMPARE(m_calls.open, 0);
        QVERIFY(!form().Button3->isEnabled());
    }

    void loadStepFileReplacesTheList() {
        m_dialogs.answers = {stepFile("L 1520\r\nA 1987\r\n")};
        QTest::mouseClick(form().Button1, Qt::LeftButton);
        QCOMPARE(form().previewer().steps(), (StepList{"L 1520", "A 1987"}));
        FakeErrorBox& box = *m_box;
        // The second load fails, and the two lines of the first must survive it: a failed load may
        // not leave an empty or half-read list.
        m_dialogs.answers = {m_dir.filePath(QStringLiteral("missing.zvl"))};
        QTest::mouseClick(form().Button1, Qt::LeftButton);
        QCOMPARE(box.shown.size(), 1);
        // The rest of the message contains the temporary path, which differs from run to run, so
        // the comparison stops at the opening quote.
        QVERIFY2(box.shown[0].startsWith(QStringLiteral("Cannot open file \"")),
                 qPrintable(box.shown[0]));
        QCOMPARE(form().previewer().steps(), (StepList{"L 1520", "A 1987"}));
    }

    void playIsEnabledByTheFirstSuccessfulTrackLoadAndNeverDisabled() {
        FakeErrorBox& box = *m_box;
        QVERIFY(!form().Button3->isEnabled());
        // Three loads in a row: one fails, one succeeds, one fails. The button must read disabled,
        // enabled, enabled, so a later failure does not take back what the success gave.
        m_player->openError = "The specified file cannot be played";
        m_dialogs.answers = {QStringLiteral("/nowhere/a.mp3")};
        QTest::mouseClick(form().Button2, Qt::LeftButton);
        QCOMPARE(box.shown, QStringList{"The specified file cannot be played."});
        QVERIFY(!form().Button3->isEnabled());

        m_player->openError.reset();
        m_dialogs.answers = {QStringLiteral("/music/b.ogg")};
        QTest::mouseClick(form().Button2, Qt::LeftButton);
        QCOMPARE(m_player->fileName(), std::string("/music/b.ogg"));
        QVERIFY(form().Button3->isEnabled());
        QVERIFY(!m_player->playing()); // loading does not start the music

        m_player->openError = "Unknown error code";
        m_dialogs.answers = {QStringLiteral("/music/c.mid")};
        QTest::mouseClick(form().Button2, Qt::LeftButton);
        QVERIFY(form().Button3->isEnabled());
        // One message for each of the two failed loads; the successful one in between adds none.
        QCOMPARE(box.shown.size(), 2);
    }

    // A released note stands on the bottom edge in its lane's column; one per tick.
    void theSchedulerReleasesNotesOnTheSurface() {
        // Time 0 minus the lead of 3050 ms is long past at position 0, so both lines are due at
        // once. Two ticks are still needed, since a tick releases one line. The first note stands
        // at 452 - 56 = 396, the second at 452 - 55 = 397, and the third tick finds the list used
        // up.
        const std::size_t receptors = sprites();
        loadAndPlay("A 0\r\nR 0\r\n");
        QVERIFY(form().Timer1.Enabled());
        form().Timer1.tick();
        QCOMPARE(sprites(), receptors + 1);
        QCOMPARE(form().LastSprite->X(), 90.0);
        QCOMPARE(form().LastSprite->Y(), 452.0 - 56);
        form().Timer1.tick();
        QCOMPARE(form().LastSprite->X(), 382.0);
        QCOMPARE(form().LastSprite->Y(), 452.0 - 55);
        form().Timer1.tick();
        QCOMPARE(sprites(), receptors + 2);
    }

    // The error box shows a bad time once; the ticks that follow go on with the chart.
    void aTimeThatIsNoIntegerShowsTheErrorBoxOnce() {
        FakeErrorBox& box = *m_box;
        const std::size_t receptors = sprites();
        loadAndPlay("A 12x\r\nB 0\r\n");
        // Five ticks are more than the two lines need. A scheduler stuck on the bad line would
        // repeat the message or never release "B 0", and either shows in the counts below.
        for (int i = 0; i < 5; ++i) {
            form().Timer1.tick();
        }
        QCOMPARE(box.shown, QStringList{"'12x' is not a valid integer value."});
        QCOMPARE(sprites(), receptors + 1);
        QVERIFY(form().Timer1.Enabled());
    }

    void playWithoutATrackShowsTheErrorBox() {
        FakeErrorBox& box = *m_box;
        form().Button3->setEnabled(true); // as after a load that failed later
        QTest::mouseClick(form().Button3, Qt::LeftButton);
        QCOMPARE(box.shown, QStringList{"No MCI device open."});
        QVERIFY(!form().Timer1.Enabled());
    }

    // Which control holds the focus when a key is pressed, and whether a test note follows.
    void keys_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("notes");
        // Space is tested beside a letter because it is the key that presses a focused button. Two
        // keys times five focus places give ten rows, named like "Button1 space".
        const std::pair<const char*, int> keys[] = {{"letter", Qt::Key_Q},
                                                    {"space", Qt::Key_Space}};
        for (const auto& [keyName, key] : keys) {
            for (const auto& [focus, notes] : {std::pair{"Button1", 1},
                                               {"Button2", 1},
                                               {"DXDraw1", 1},
                                               {"window", 1},
                                               {"Button3", 0}}) {
                QTest::addRow("%s %s", focus, keyName)
                    << QString::fromLatin1(focus) << key << notes;
            }
        }
    }
    void keys() {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, notes);
        // A disabled button cannot take the focus, and Button3 starts out disabled.
        form().Button3->setEnabled(true);
        showActive();
        const std::map<QString, QWidget*> controls{{"Button1", form().Button1},
                                                   {"Button2", form().Button2},
                                                   {"Button3", form().Button3},
                                                   {"DXDraw1", form().DXDraw1}};
        if (focus == QStringLiteral("window")) {
            // With no child focused, the key goes to the window itself, which is the case this row
            // is about.
            if (QWidget* child = QApplication::focusWidget()) {
                child->clearFocus();
            }
            QCOMPARE(QApplication::focusWidget(), nullptr);
        } else {
            controls.at(focus)->setFocus(Qt::OtherFocusReason);
            QCOMPARE(QApplication::focusWidget(), controls.at(focus));
        }
        const std::size_t before = sprites();
        // Delivered as the window system delivers a key: to the focus, then up to the window.
        QTest::keyPress(form().windowHandle(), static_cast<Qt::Key>(key));
        QTest::keyRelease(form().windowHandle(), static_cast<Qt::Key>(key));
        // Press and release are counted together, so a second note given on the release would fail
        // the row as well.
        QCOMPARE(sprites(), before + static_cast<std::size_t>(notes));
        if (notes == 1) {
            QCOMPARE(form().LastSprite->X(), 70.0);
            QCOMPARE(form().LastSprite->Y(), 458.0);
            QCOMPARE(form().LastSprite->SpeedY(), 2);
        }
    }

    void theFirstShowingFocusesLoadStepFileAndAClickFocusesTheSurface() {
        showActive();
        QCOMPARE(QApplication::focusWidget(), form().Button1);
        QTest::mouseClick(form().DXDraw1, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), form().DXDraw1);
    }

    void closingStopsTheMusicAndBothTimersAndOnlyHides() {
        showActive();
        // The first two lines are due at once; the last falls due at 60000 - 3050 = 56950 ms and
        // stays out of reach in this test.
        loadAndPlay("A 0\r\nB 0\r\nX 60000\r\n");
        form().FormKeyDown();
        form().Timer1.tick();
        QVERIFY(m_player->playing());
        QVERIFY(form().DXTimer1.Enabled());
        // Counts the receptors, the test note from FormKeyDown and the note released by the single
        // tick.
        const std::size_t shown = sprites();
        // A QPointer turns null when its object is destroyed, so it can tell a hidden window from
        // a deleted one.
        QPointer<Tplaybackfrm> alive(m_form.get());

        QVERIFY(form().close());
        // Carries out any deletion that closing might have queued; without this a window about to
        // be deleted would still look alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(alive);
        QVERIFY(!form().isVisible());
        QVERIFY(!m_player->playing());
        QVERIFY(!form().Timer1.Enabled());
        QVERIFY(!form().DXTimer1.Enabled());

        form().showAndRaise();
        QCOMPARE(form().previewer().steps(), (StepList{"A 0", "B 0", "X 60000"}));
        // One line had been released before closing, and the position in the list is kept while
        // the window is hidden.
        QCOMPARE(form().previewer().NextStep, 1);
        QCOMPARE(sprites(), shown);
        QVERIFY(form().Button3->isEnabled());
        QVERIFY(!form().Timer1.Enabled());
        QVERIFY(!form().DXTimer1.Enabled());
        QCOMPARE(m_player->fileName(), m_dir.filePath(QStringLiteral("song.ogg")).toStdString());

        // "Play" resumes where the music stopped and releases the due lines again.
        QTest::mouseClick(form().Button3, Qt::LeftButton);
        // The release starts over from the first line: A and B come out again and X is not due,
        // which makes two new notes from three ticks. Continuing at NextStep 1 would have given
        // just one.
        form().Timer1.tick();
        form().Timer1.tick();
        form().Timer1.tick();
        QCOMPARE(sprites(), shown + 2);
    }

    void closingWithoutATrackShowsNothing() {
        FakeErrorBox& box = *m_box;
        showActive();
        // Switched on by hand, since nothing is playing here, so that closing has a running timer
        // to stop.
        form().Timer1.SetEnabled(true);
        QVERIFY(form().close());
        QCOMPARE(m_calls.stop, 1); // it was asked, and its "No MCI device open" swallowed
        QVERIFY(box.shown.isEmpty());
        QVERIFY(!form().Timer1.Enabled());
        QVERIFY(!form().DXTimer1.Enabled());
        QVERIFY(!form().isVisible());
    }
};

ZUVALO_WINDOW_TEST_MAIN(PreviewerWindowTest)
#include "PreviewerWindowTest.moc"
