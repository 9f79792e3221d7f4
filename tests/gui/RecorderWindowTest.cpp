/*
 * Drives the recorder window through mouse clicks, key events and hand-made timer ticks, with a
 * scripted player and scripted dialogs in place of sound and file pickers. The first tests compare
 * the freshly built window with a table of places, captions and states; the next cover the file
 * name boxes, the pickers and saving. The recording tests then follow one path: an existing music
 * file enables Start Recording, five Timer2 ticks run the countdown, a Timer1 tick brings up the
 * strip, and key presses are stamped with the player position the test has set. Each test gets a
 * new window, while the temporary directory is shared by all of them.
 */
#include "fakes/FakeDialogs.h"
#include "fakes/FakeErrorBox.h"
#include "fakes/ScriptablePlayer.h"
#include "fakes/WindowTestMain.h"

#include "gui/base/Look.h"
#include "gui/controls/TFlatEdit.h"
#include "gui/controls/TFlatSpeedButton.h"
#include "gui/recorder/TForm1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace zuvalo;
using namespace zuvalo::gui;
using namespace zuvalo::fakes;

class RecorderWindowTest : public QObject {
    Q_OBJECT

    FakeDialogs m_dialogs;
    // Filled by the player inside the window and read by the tests; being declared before m_form,
    // it is destroyed after it.
    ScriptablePlayer::Calls m_calls;
    // Set again by each init, and not to be used once cleanup has reset the window.
    ScriptablePlayer* m_player = nullptr; // owned by the window
    std::unique_ptr<TForm1> m_form;
    // Files stay here between tests and data rows. Tests that need a missing file, such as
    // nothing.mp3 or rec.zvl, rely on no other test creating that name.
    QTemporaryDir m_dir;

    TForm1& form() { return *m_form; }
    // Joins the name to the directory but creates nothing; tests that need the file open it for
    // writing first.
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Finds a widget by the name used in the data rows. The map is rebuilt on each call because
    // the widgets belong to the current window. The key labels are listed by lane and not by
    // number: lanes 0 to 5 are Label4, 6, 9, 8, 7 and 5.
    QWidget* control(const QString& name) {
        TForm1& f = form();
        const std::map<QString, QWidget*> controls{
            {"Label2", f.Label2},
            {"Edit1", f.Edit1},
            {"FlatSpeedButton1", f.FlatSpeedButton1},
            {"Label3", f.Label3},
            {"Edit2", f.Edit2},
            {"FlatSpeedButton2", f.FlatSpeedButton2},
            {"Button1", f.Button1},
            {"Button2", f.Button2},
            {"FlatSpeedButton3", f.FlatSpeedButton3},
            {"FlatSpeedButton4", f.FlatSpeedButton4},
            {"DXDraw1", f.DXDraw1},
            {"Label10", f.Label10},
            {"Edit3", f.Edit3},
            {"Label11", f.Label11},
            {"Label1", f.Label1},
            {"StatusBar1", f.StatusBar1},
            {"ListBox1", f.ListBox1},
            {"Image1", f.Images[0]},
            {"Image2", f.Images[1]},
            {"Image3", f.Images[2]},
            {"Image4", f.Images[3]},
            {"Image5", f.Images[4]},
            {"Image6", f.Images[5]},
            {"Label4", f.keyLabels[0]},
            {"Label6", f.keyLabels[1]},
            {"Label9", f.keyLabels[2]},
            {"Label8", f.keyLabels[3]},
            {"Label7", f.keyLabels[4]},
            {"Label5", f.keyLabels[5]},
        };
        // An unknown name throws std::out_of_range instead of yielding a null widget.
        return controls.at(name);
    }

    // Reads the text through whichever Qt base class the widget has, so one comparison serves
    // labels, buttons, edit boxes and the status bar.
    static QString captionOf(QWidget* w) {
        if (auto* label = qobject_cast<QLabel*>(w)) {
            return label->text();
        }
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            return button->text();
        }
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            return edit->text();
        }
        if (auto* bar = qobject_cast<QStatusBar*>(w)) {
            return bar->currentMessage();
        }
        // Other widgets have no caption. The null string returned for them compares equal to the
        // "" in their rows.
        return {};
    }

    // Helpers, above the slots so that Qt Test does not run them as tests.
    // Start Recording, the whole countdown, and the first progress tick: capture runs.
    void startCapture() {
        // The file must exist before its name is entered, since the change of Edit1 is what
        // enables Button1; a click on the disabled button would do nothing. An empty file is
        // enough, as the scripted player does not read it.
        QFile(path("song.ogg")).open(QIODevice::WriteOnly);
        form().Edit1->setText(path("song.ogg"));
        m_player->lengthMs = 60000;
        QTest::mouseClick(form().Button1, Qt::LeftButton);
        // The countdown starts at 5, so five ticks take it through 4, 3, 2 and 1 to "GO".
        for (int i = 0; i < 5; ++i) {
            form().Timer2.tick();
        }
        // The strip replaces the countdown label at this tick and not at "GO", so without it the
        // window would still be between the two states.
        form().Timer1.tick();
    }

    // QPixmap has no comparison of contents, QImage does.
    static QImage pixels(const QPixmap& picture) { return picture.toImage(); }
    // Compares what the lane's image shows with an entry of the same lane's list. In these tests
    // picture 0 is the indicator at rest and picture 2 the lit one; lanes 0 to 5 are Z, Left,
    // Down, Up, Right and X.
    bool indicatorShows(int lane, int picture) {
        const auto i = static_cast<std::size_t>(lane);
        return pixels(form().Images[i]->picture()) ==
               pixels(form().ImageLists[i]->picture(picture));
    }

private slots:
    // No error box is set up here: a test that expects an error, or wants to prove there was none,
    // creates its own FakeErrorBox for its scope.
    void init() {
        m_dialogs = FakeDialogs{};
        m_calls = {};
        auto player = std::make_unique<ScriptablePlayer>(m_calls);
        // Must be read before the move below empties the local pointer.
        m_player = player.get();
        m_form = std::make_unique<TForm1>(std::move(player), m_dialogs);
    }
    void cleanup() { m_form.reset(); }

    void window() {
        QCOMPARE(form().windowTitle(), QStringLiteral("Marvento (GP2X) - BETA 0.0.2.2"));
        QCOMPARE(form().size(), QSize(538, 377));
        // Equal smallest and largest sizes are what keep the user from resizing the window.
        QCOMPARE(form().minimumSize(), form().maximumSize());
        QVERIFY(!(form().windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(form().windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form().windowFlags() & Qt::WindowCloseButtonHint);
        QCOMPARE(form().palette().color(QPalette::Window), colours::kBlack);
    }

    void controls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("visible");
        // Labels size themselves to their caption: only their place is fixed (size -1 x -1).
        const QSize autoSize(-1, -1);
        // Adds one row named after the control, so a failure report says which control is off.
        auto row = [&](const char* name, QRect geometry, const QString& caption, bool enabled,
                       bool visible) {
            QTest::newRow(name) << QString::fromLatin1(name) << geometry << caption << enabled
                                << visible;
        };
        // The nested braces build a QRect from a point and a size. With autoSize its width is -1,
        // and controls() takes that as the sign to check the place alone.
        row("Label2", {{8, 12}, autoSize}, "Music File:", true, true);
        row("Edit1", {64, 8, 437, 19}, "", true, true);
        row("FlatSpeedButton1", {504, 8, 25, 19}, "...", true, true);
        row("Label3", {{4, 36}, autoSize}, "Output File:", true, true);
        row("Edit2", {64, 32, 437, 19}, "", true, true);
        row("FlatSpeedButton2", {504, 32, 25, 19}, "...", true, true);
        // Disabled at the start because Edit1 is empty and so names no existing file.
        row("Button1", {47, 56, 109, 19}, "Start Recording", false, true);
        row("Button2", {159, 56, 109, 19}, "Save Steps", true, true);
        row("FlatSpeedButton3", {271, 56, 109, 19}, "Step Previewer", true, true);
        row("FlatSpeedButton4", {383, 56, 109, 19}, "Pack Manager", false, true);
        // Enabled but hidden: the strip and the countdown label on top of it appear during a
        // recording.
        row("DXDraw1", {64, 76, 413, 153}, "", true, false);
        row("Label10", {246, 92, 61, 42}, "5", true, false);
        row("Image1", {61, 228, 58, 55}, "", true, true);
        row("Image2", {137, 228, 52, 56}, "", true, true);
        row("Image3", {205, 228, 56, 55}, "", true, true);
        row("Image4", {277, 228, 56, 55}, "", true, true);
        row("Image5", {349, 228, 53, 57}, "", true, true);
        row("Image6", {417, 228, 59, 55}, "", true, true);
        row("Edit3", {494, 240, 19, 21}, "", true, true);
        row("Label4", {{70, 284}, autoSize}, "(Z KEY)", true, true);
        row("Label6", {{134, 284}, autoSize}, "(LEFT) KEY", true, true);
        row("Label9", {{200, 284}, autoSize}, "(DOWN) KEY", true, true);
        row("Label8", {{282, 284}, autoSize}, "(UP) KEY", true, true);
        row("Label7", {{346, 284}, autoSize}, "(RIGHT) KEY", true, true);
        row("Label5", {{430, 284}, autoSize}, "(X) KEY", true, true);
        row("Label11", {{38, 304}, autoSize},
            "Press ESCAPE to stop recording at any time whilst recording. Your steps can be "
            "saved at the end.",
            true, true);
        row("Label1", {{63, 328}, autoSize}, QString::fromLatin1(kFeedbackText), true, true);
        // The bar closes the window at the bottom: 358 + 19 = 377, the height that window()
        // checks.
        row("StatusBar1", {0, 358, 538, 19}, QString::fromLatin1(kRightsNotice), true, true);
        // Lies below the visible area, at 464 in a window 377 high, and is hidden as well.
        row("ListBox1", {388, 464, 121, 45}, "", true, false);
    }

    void controls() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        QFETCH(bool, enabled);
        QFETCH(bool, visible);
        // isVisible() is false for every child of a window that has not been shown, so the visible
        // column means something from here on.
        form().show();
        QWidget* w = control(name);
        if (geometry.width() < 0) {
            QCOMPARE(w->pos(), geometry.topLeft());
            // The width depends on the font in use, so the label is held to a lower bound and not
            // to an exact size.
            QVERIFY2(w->width() > 0 && w->height() >= 11, "label sized to its caption");
        } else {
            QCOMPARE(w->geometry(), geometry);
        }
        QCOMPARE(captionOf(w), caption);
        QCOMPARE(w->isEnabled(), enabled);
        QCOMPARE(w->isVisible(), visible);
    }

    void labelsFitInsideTheWindow() {
        for (QLabel* label : form().findChildren<QLabel*>()) {
            if (label != form().Label10) {
                // right() is the last column a label covers, x + width - 1, so a label that ends
                // exactly at the window's edge still passes.
                QVERIFY2(label->geometry().right() < TForm1::kClientWidth,
                         qPrintable(label->text()));
            }
        }
    }

    void recorderStateAfterCreation() {
        QCOMPARE(form().recorder().Recording, false);
        QCOMPARE(form().recorder().Countdown, 5);
        QCOMPARE(form().recorder().KeyPosition, 0);
        QVERIFY(!form().Timer1.Enabled());
        QVERIFY(!form().Timer2.Enabled());
        QCOMPARE(form().Timer1.Interval(), 1);
        QCOMPARE(form().Timer2.Interval(), 1000);
    }

    void focusStartsOnTheKeySinkAndTabSkipsTheButtons() {
        form().show();
        // Without an active window the application reports no focus widget.
        QApplication::setActiveWindow(&form());
        QCOMPARE(QApplication::focusWidget(), form().Edit3);
        QCOMPARE(form().Edit3->nextInFocusChain(), static_cast<QWidget*>(form().Edit1));
        for (auto* button : form().findChildren<TFlatSpeedButton*>()) {
            QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        }
        // Edit2 is empty, so this click saves nothing and shows no message; what it tests is that
        // the focus stays on the key sink.
        QTest::mouseClick(form().Button2, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), form().Edit3);
    }

    void edit1Change_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("existing file") << "song.ogg" << true;
        QTest::newRow("directory") << "folder" << false;
        QTest::newRow("missing") << "nothing.mp3" << false;
        QTest::newRow("empty") << "" << false;
    }

    void edit1Change() {
        QFETCH(QString, entry);
        QFETCH(bool, enabled);
        QFile(path("song.ogg")).open(QIODevice::WriteOnly);
        QDir(m_dir.path()).mkdir("folder");
        // The button is enabled first, so the rows that expect false prove that the entry switches
        // it off and not merely that it began that way.
        form().Edit1->setText(path("song.ogg"));
        // The empty entry is passed as it is, because path() would turn it into a path inside the
        // directory.
        form().Edit1->setText(entry.isEmpty() ? entry : path(entry));
        QCOMPARE(form().Button1->isEnabled(), enabled);
    }

    void typingEnablesAtTheKeystrokeThatCompletesTheName() {
        QFile(path("a.wav")).open(QIODevice::WriteOnly);
        form().show();
        form().Edit1->setFocus();
        // Everything but the last letter: "a.wa" names no file. The V then completes "a.wav", and
        // the X after it makes "a.wavx", which is missing again, so the check has to run at each
        // keystroke.
        QTest::keyClicks(form().Edit1, path("a.wa"));
        QVERIFY(!form().Button1->isEnabled());
        QTest::keyClick(form().Edit1, Qt::Key_V);
        QVERIFY(form().Button1->isEnabled());
        QTest::keyClick(form().Edit1, Qt::Key_X);
        QVERIFY(!form().Button1->isEnabled());
    }

    void musicPicker() {
        QFile(path("track.mp3")).open(QIODevice::WriteOnly);
        // One answer for each of the three calls, in this order: an existing file, a cancelled
        // dialog and a name without a file.
        m_dialogs.answers = {path("track.mp3"), std::nullopt, path("gone.mp3")};
        form().FlatSpeedButton1Click();
        QCOMPARE(m_dialogs.filters.last(),
                 QStringLiteral("All Music Files|*.wav;*.mp3;*.midi;*.mid;*.ogg;"));
        QCOMPARE(form().Edit1->text(), path("track.mp3"));
        QVERIFY(form().Button1->isEnabled());
        form().FlatSpeedButton1Click(); // cancelled: nothing changes
        QCOMPARE(form().Edit1->text(), path("track.mp3"));
        QVERIFY(form().Button1->isEnabled());
        form().FlatSpeedButton1Click(); // a name that does not exist is taken all the same
        QCOMPARE(form().Edit1->text(), path("gone.mp3"));
        QVERIFY(!form().Button1->isEnabled());
    }

    void outputPickerAlwaysAppendsZvl() {
        // The suffix is added without looking at the name: "chart" becomes "chart.zvl" and
        // "chart.zvl" becomes "chart.zvl.zvl". The cancelled third dialog leaves the box as it
        // was.
        m_dialogs.answers = {path("chart"), path("chart.zvl"), std::nullopt};
        form().FlatSpeedButton2Click();
        QCOMPARE(m_dialogs.filters.last(), QStringLiteral("Zuvalo Step File (zvl)|*.zvl"));
        QCOMPARE(form().Edit2->text(), path("chart.zvl"));
        form().FlatSpeedButton2Click();
        QCOMPARE(form().Edit2->text(), path("chart.zvl.zvl"));
        form().FlatSpeedButton2Click();
        QCOMPARE(form().Edit2->text(), path("chart.zvl.zvl"));
    }

    void saveStepsWritesClosesThePlayerAndConfirms() {
        FakeErrorBox errors;
        form().setStepList({"L 1520", "A 1987"});
        form().Edit2->setText(path("out.zvl"));
        QTest::mouseClick(form().Button2, Qt::LeftButton);
        QFile saved(path("out.zvl"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // Each line ends in CR LF, the last one included.
        QCOMPARE(saved.readAll(), QByteArray("L 1520\r\nA 1987\r\n"));
        QCOMPARE(m_calls.close, 1);
        QCOMPARE(m_dialogs.messages,
                 QStringList{"Saved! You should now try the \"Step Previewer\" to see if your "
                             "step file is groovy enough!"});
        QVERIFY(errors.shown.isEmpty());
        // Saving does not use up the list, so the same steps can be saved again.
        QCOMPARE(form().stepList(), (StepList{"L 1520", "A 1987"}));
    }

    void saveStepsDoesNothingWhileRecordingOrWithoutAName() {
        // The two calls test one condition each: the first has no name while nothing is recording,
        // the second has a name while a recording runs.
        form().Edit2->setText("");
        form().Button2Click();
        form().recorder().Recording = true;
        form().Edit2->setText(path("rec.zvl"));
        form().Button2Click();
        QVERIFY(!QFile::exists(path("rec.zvl")));
        QCOMPARE(m_calls.close, 0);
        QVERIFY(m_dialogs.messages.isEmpty());
    }

    void aFailedSaveShowsTheErrorBoxOnly() {
        FakeErrorBox errors;
        // The parent folder does not exist, so the file cannot be created. Closing the player and
        // the confirmation belong to a successful save, and neither may happen here.
        form().Edit2->setText(path("missing-folder/out.zvl"));
        QTest::mouseClick(form().Button2, Qt::LeftButton);
        QCOMPARE(errors.shown,
                 QStringList{"Cannot create file \"" + path("missing-folder/out.zvl") +
                             "\". No such file or directory."});
        QCOMPARE(m_calls.close, 0);
        QVERIFY(m_dialogs.messages.isEmpty());
    }

    void keySinkEmptiesItself() {
        form().show();
        form().Edit3->setFocus();
        QTest::keyClick(form().Edit3, Qt::Key_Z);
        QCOMPARE(form().Edit3->text(), QString());
    }

    // --- Recording through the window -----------------------------------------------------

    void theCountdownShowsFiveToOneThenGoAndTheStripAtTheFirstTick() {
        QFile(path("song.ogg")).open(QIODevice::WriteOnly);
        form().Edit1->setText(path("song.ogg"));
        m_player->lengthMs = 60000;
        form().show();
        form().Edit2->setFocus(); // the countdown's end gives the key sink the focus back
        QTest::mouseClick(form().Button1, Qt::LeftButton);
        QVERIFY(form().Label10->isVisible());
        QVERIFY(!form().Button1->isEnabled());
        // The first text is taken before any tick, so five ticks give six entries.
        QStringList labels{form().Label10->text()};
        for (int i = 0; i < 5; ++i) {
            form().Timer2.tick();
            labels << form().Label10->text();
        }
        QCOMPARE(labels, (QStringList{"5", "4", "3", "2", "1", "GO"}));
        // The player gets the name as bytes in the file system's encoding, so the expected value
        // goes through the same conversion.
        QCOMPARE(m_player->fileName(), QFile::encodeName(path("song.ogg")).toStdString());
        QVERIFY(m_player->playing());
        QVERIFY(!form().Edit1->isEnabled());
        QVERIFY(!form().FlatSpeedButton2->isEnabled());
        // Asks the window for its own focus child, which does not depend on the window being the
        // active one.
        QCOMPARE(form().focusWidget(), form().Edit3);
        form().Timer1.tick();
        QVERIFY(!form().Label10->isVisible());
        QVERIFY(form().DXDraw1->isVisible());
    }

    void laneKeysThroughTheKeySinkRecordAndRaiseNotes() {
        form().show();
        QApplication::setActiveWindow(&form());
        startCapture();
        // The strip already holds sprites before the first note, so the notes are counted and
        // indexed from here.
        const std::size_t before = form().DXSpriteEngine1.Count();
        m_player->positionMs = 1520;
        QTest::keyClick(form().Edit3, Qt::Key_Z);
        m_player->positionMs = 1987;
        // Shift is held to show that a modifier does not keep a lane key from being recorded.
        QTest::keyClick(form().Edit3, Qt::Key_Left, Qt::ShiftModifier);
        m_player->positionMs = 2100;
        QTest::keyClick(form().Edit3, Qt::Key_Up); // not taken by the edit box: reaches the window
        QCOMPARE(form().stepList(), (StepList{"L 1520", "A 1987", "Y 2100"}));
        QCOMPARE(form().DXSpriteEngine1.Count(), before + 3);
        // Index before + 1 is the second note, the one from the Left key. It starts at 153 + 56 -
        // 50 = 159.
        const display::TMySprite& note = form().DXSpriteEngine1.Sprite(before + 1);
        QCOMPARE(note.X(), 70.0);
        QCOMPARE(note.Y(), 153.0 + 56 - 50);
        QVERIFY(form().DXTimer1.Enabled());
        QCOMPARE(form().Edit3->text(), QString()); // typed letters do not stay in the sink
    }

    void keysTypedIntoAFileNameBoxDoNotReachTheRecording() {
        form().show();
        QApplication::setActiveWindow(&form());
        // A position other than 0, so that a key leaking through to the recorder would change
        // KeyPosition to 77.
        m_player->positionMs = 77;
        form().Edit2->setFocus();
        QTest::keyClick(form().Edit2, Qt::Key_Z);
        QTest::keyClick(form().Edit2, Qt::Key_Up);
        QCOMPARE(form().recorder().KeyPosition, 0);
        QVERIFY(indicatorShows(0, 0));
        // The letter stays in this box, unlike in the key sink, and the Up key adds no text.
        QCOMPARE(form().Edit2->text(), QStringLiteral("z"));
    }

    void theHiddenListAndTheWindowItselfPassKeysOn() {
        form().show();
        m_player->positionMs = 11;
        // The list is hidden and cannot take the focus, so the event is sent to it directly. No
        // recording has been started: KeyPosition and the indicators follow the keys even then.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier);
        QApplication::sendEvent(form().ListBox1, &press);
        QCOMPARE(form().recorder().KeyPosition, 11);
        QVERIFY(indicatorShows(5, 2));
        form().Edit3->clearFocus();
        // A new position, so the next check cannot pass on the value the first press left behind.
        m_player->positionMs = 12;
        QTest::keyPress(&form(), Qt::Key_Right);
        QCOMPARE(form().recorder().KeyPosition, 12);
        QVERIFY(indicatorShows(4, 2));
        QTest::keyRelease(&form(), Qt::Key_Right);
        QVERIFY(indicatorShows(4, 0));
        // X was never released, yet its indicator rests too: one release puts back all the lit
        // lanes.
        QVERIFY(indicatorShows(5, 0));
    }

    void autoRepeatCountsEachPressButOnlyTheRealReleaseRestsTheIndicators() {
        form().show();
        QApplication::setActiveWindow(&form());
        startCapture();
        // The events are built by hand because the auto-repeat flag has to be set. A held key
        // arrives as pairs of release and press that carry this flag.
        auto send = [&](QEvent::Type type, bool repeat) {
            QKeyEvent event(type, Qt::Key_Down, Qt::NoModifier, QString(), repeat);
            QApplication::sendEvent(form().Edit3, &event);
        };
        send(QEvent::KeyPress, false);
        send(QEvent::KeyRelease, true);
        QVERIFY(indicatorShows(2, 2)); // a repeat's release leaves the indicator lit
        send(QEvent::KeyPress, true);
        send(QEvent::KeyRelease, true);
        QVERIFY(indicatorShows(2, 2));
        send(QEvent::KeyPress, true);
        // Three presses were sent, one real and two repeats, and each is recorded as a step; the
        // releases add none.
        QCOMPARE(form().stepList().size(), std::size_t{3});
        QVERIFY(indicatorShows(2, 2));
        send(QEvent::KeyRelease, false);
        QVERIFY(indicatorShows(2, 0));
    }

    void escapeEndsTheCaptureAndLeavesTheStripOnScreen() {
        FakeErrorBox errors;
        form().show();
        QApplication::setActiveWindow(&form());
        startCapture();
        QTest::keyClick(form().Edit3, Qt::Key_Escape);
        QVERIFY(!form().recorder().Recording);
        QVERIFY(form().Button1->isEnabled());
        QVERIFY(form().Edit1->isEnabled());
        // The strip stays although the capture is over and the file boxes are usable again.
        QVERIFY(form().DXDraw1->isVisible());
        QVERIFY(!form().Timer1.Enabled());
        QCOMPARE(m_calls.stop, 1);
        QVERIFY(errors.shown.isEmpty());
    }

    void aMusicFileThatDoesNotOpenIsReportedAndNothingIsCaptured() {
        FakeErrorBox errors;
        // Has to be set before startCapture(), which runs through all its ticks whether or not the
        // file opens. A single message in the box therefore also shows that the ticks after the
        // failure report nothing more.
        m_player->openError = "Cannot play \"x\": not a music file";
        form().show();
        startCapture();
        QCOMPARE(errors.shown, QStringList{"Cannot play \"x\": not a music file."});
        QVERIFY(!form().recorder().Recording);
        QVERIFY(!form().Label10->isVisible());
        QVERIFY(!form().DXDraw1->isVisible());
        QVERIFY(form().Button1->isEnabled()); // Edit1 still names an existing file
        QVERIFY(!form().Timer2.Enabled());
    }

    void stepPreviewerRunsItsAction() {
        int shown = 0;
        // The action is replaced by a counter, so the test needs no previewer window.
        form().setShowPreviewer([&] { ++shown; });
        QTest::mouseClick(form().FlatSpeedButton3, Qt::LeftButton);
        QCOMPARE(shown, 1);
    }
};

// The .moc file is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
ZUVALO_WINDOW_TEST_MAIN(RecorderWindowTest)
#include "RecorderWindowTest.moc"
