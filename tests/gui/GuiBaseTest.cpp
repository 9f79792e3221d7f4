/*
 * Checks the shared base of the windows through its visible results: error texts and guarded
 * handlers, file filters and dialog side bar, key codes, the flat controls' pixels and the
 * previewer window. Failures are thrown on purpose inside Guarded or GuardedSlot, and a fake error
 * box records what a user would have read. The look tests send enter and leave events by hand,
 * then compare colours with grabbed images. The slots share no state; each builds its own widgets
 * and fakes, so they can run in any order.
 */
#include "fakes/FakeDialogs.h"
#include "fakes/FakeErrorBox.h"
#include "fakes/ScriptablePlayer.h"
#include "fakes/WindowTestMain.h"

#include "base/Error.h"
#include "gui/base/KeyCodes.h"
#include "gui/base/Look.h"
#include "gui/controls/TFlatEdit.h"
#include "gui/controls/TFlatSpeedButton.h"
#include "gui/previewer/Tplaybackfrm.h"
#include "stepdata/Lanes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace zuvalo;
using namespace zuvalo::gui;
using namespace zuvalo::fakes;

// Qt Test runs each private slot as a test, except that errorBoxText_data only supplies rows to
// errorBoxText. A failed check returns from the function it stands in, so the checks after it are
// skipped.
class GuiBaseTest : public QObject {
    Q_OBJECT

    static QImage grab(QWidget& w) { return w.grab().toImage(); }

private slots:
    // The last character decides whether a full stop is added: one that sorts after '.' gets it,
    // while '.' itself and characters before it do not. In ASCII '.' is 46, so "code 5" (53)
    // becomes "code 5.", while "a," (44), "(x)" (41) and a closing double quote (34) stay as they
    // are.
    void errorBoxText_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "No MCI device open"
                                << "No MCI device open.";
        QTest::newRow("quote") << "'1520 ' is not a valid integer value"
                               << "'1520 ' is not a valid integer value.";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        QTest::newRow("closing bracket sorts before") << "(x)"
                                                      << "(x)";
        QTest::newRow("comma sorts before") << "a,"
                                            << "a,";
        QTest::newRow("quote sorts before") << "say \"x\""
                                            << "say \"x\"";
        QTest::newRow("digit") << "code 5"
                               << "code 5.";
        // With no last character to look at, an empty message stays empty and does not become a
        // lone full stop.
        QTest::newRow("empty") << ""
                               << "";
    }
    void errorBoxText() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(ErrorBoxText(message), shown);
    }

    // The error must end the handler at the throw without undoing earlier side effects, and its
    // text must reach the box with the full stop added.
    void aGuardedHandlerEndsWhereItFailedKeepingWhatItDid() {
        FakeErrorBox errors;
        int before = 0;
        int after = 0;
        Guarded([&] {
            ++before;
            throw Error("Stream write error");
            ++after; // never reached
        });
        QCOMPARE(before, 1);
        QCOMPARE(after, 0);
        QCOMPARE(errors.shown, QStringList{"Stream write error."});
    }

    void unexpectedExceptionsReachTheBoxReadably() {
        FakeErrorBox errors;
        Guarded([] { throw std::bad_alloc(); });
        // at(1) on an empty vector throws std::out_of_range before there is a value to throw. Its
        // text differs between standard libraries, so only the prefix is compared below.
        Guarded([] { throw std::vector<int>().at(1); });
        // An int carries no message to quote, so the box text ends after "Unexpected error".
        Guarded([] { throw 42; });
        QCOMPARE(errors.shown.size(), 3);
        QCOMPARE(errors.shown.at(0), QStringLiteral("Out of memory."));
        QVERIFY2(errors.shown.at(1).startsWith(QStringLiteral("Unexpected error: ")),
                 qPrintable(errors.shown.at(1)));
        QCOMPARE(errors.shown.at(2), QStringLiteral("Unexpected error."));
    }

    void aBoxThatFailsToShowDoesNotSilenceTheNextOne() {
        FakeErrorBox errors;
        // The hook runs after the message was recorded, so a size of 1 means the first box. It
        // throws from inside the error handling itself. Guarded must swallow that too, and must
        // not go on believing that a box is open, or the second error would never be shown.
        errors.onShow = [&] {
            if (errors.shown.size() == 1) {
                throw std::bad_alloc(); // the box itself runs out of memory
            }
        };
        Guarded([] { throw Error("Stream write error"); }); // must not escape
        Guarded([] { throw Error("No MCI device open"); });
        QCOMPARE(errors.shown, (QStringList{QStringLiteral("Stream write error."),
                                            QStringLiteral("No MCI device open.")}));
    }

    void failingTimersKeepTickingAndDoNotPileUpBoxes() {
        FakeErrorBox errors;
        QTimer first;
        QTimer second;
        first.setInterval(1);
        second.setInterval(1);
        int firstTicks = 0;
        int secondTicks = 0;
        QObject::connect(&first, &QTimer::timeout, GuardedSlot([&] {
            ++firstTicks;
            throw Error("'' is not a valid integer value");
        }));
        QObject::connect(&second, &QTimer::timeout, GuardedSlot([&] {
            ++secondTicks;
            throw Error("No MCI device open");
        }));
        // The box stays "open" until the second timer has failed several times inside it.
        errors.onShow = [&] {
            // Only the first box starts the second timer. QTRY_VERIFY runs the event loop while it
            // waits, so both timers fire inside this call, as they would under a modal box.
            if (errors.shown.size() == 1) {
                second.start();
                QTRY_VERIFY(secondTicks >= 3);
                second.stop();
            }
        };
        first.start();
        // The total is a lower bound because the first timer keeps failing and may bring up
        // further boxes. The second was stopped after at least three failures, so its count of
        // exactly 1 below shows that repeats during an open box are not stacked up.
        QTRY_VERIFY(errors.shown.size() >= 2);
        const int ticksAfterTheBoxes = firstTicks;
        QTRY_VERIFY(firstTicks > ticksAfterTheBoxes + 2); // the failing timer goes on ticking
        first.stop();
        QCOMPARE(errors.shown.at(0), QStringLiteral("'' is not a valid integer value."));
        QCOMPARE(errors.shown.at(1), QStringLiteral("No MCI device open."));
        QCOMPARE(errors.shown.count(QStringLiteral("No MCI device open.")), 1);
    }

    void anErrorEscapingAnEventIsShownNotFatal() {
        // The application object's safety net: an error that leaves an event handler.
        class Throwing : public QWidget {
        protected:
            void keyPressEvent(QKeyEvent*) override { throw Error("Stream write error"); }
        };
        FakeErrorBox errors;
        Throwing widget;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
        // sendEvent delivers the event before it returns, so the exception leaves keyPressEvent
        // within this call. Whichever layer catches it, the box must be reached exactly once. The
        // event stays owned by the test, which is why it can live on the stack.
        Guarded([&] { QApplication::sendEvent(&widget, &press); });
        QCOMPARE(errors.shown, QStringList{"Stream write error."});
    }

    void toolkitFilter() {
        // The text before the bar becomes the description, brackets included, and each pattern is
        // followed by its upper-case twin, so *.zvl gives "*.zvl *.ZVL".
        QCOMPARE(ToolkitFilter("Zuvalo Step File (zvl)|*.zvl"),
                 QStringLiteral("Zuvalo Step File (zvl) (*.zvl *.ZVL)"));
        // The list ends in a semicolon, which must not produce an empty pattern at the end.
        QCOMPARE(ToolkitFilter("All Music Files|*.wav;*.mp3;*.midi;*.mid;*.ogg;"),
                 QStringLiteral("All Music Files (*.wav *.WAV *.mp3 *.MP3 *.midi *.MIDI *.mid "
                                "*.MID *.ogg *.OGG)"));
    }

    // The takes folder is offered in the side bar of the dialogs that open files, beside the
    // toolkit's own places, and only there.
    void fileDialogPlaces() {
        const QString takes = QStringLiteral("/tmp/state/zuvalo-stepgen/takes");
        const QUrl url = QUrl::fromLocalFile(takes);
        // A dialog made without extra places serves as the baseline, since the toolkit's own side
        // bar entries depend on the machine. The extra folder must come after them, with their
        // order unchanged.
        const auto plain =
            MakeFileDialog(nullptr, "All Supported Packs|*.zvl", QFileDialog::AcceptOpen);
        QVERIFY(!plain->sidebarUrls().contains(url));
        const auto open =
            MakeFileDialog(nullptr, "All Supported Packs|*.zvl", QFileDialog::AcceptOpen, {takes});
        QCOMPARE(open->sidebarUrls(), plain->sidebarUrls() + QList<QUrl>{url});
    }

    // Modifiers must not alter the code: Z gives vk::kZ with or without Shift. A key outside the
    // mapping, such as F1, gives 0.
    void virtualKeyCodes() {
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            int code;
        } cases[] = {
            {Qt::Key_Z, Qt::NoModifier, vk::kZ},
            {Qt::Key_Z, Qt::ShiftModifier, vk::kZ},
            {Qt::Key_X, Qt::ControlModifier, vk::kX},
            {Qt::Key_Left, Qt::ShiftModifier, vk::kLeft},
            {Qt::Key_Up, Qt::NoModifier, vk::kUp},
            {Qt::Key_Down, Qt::AltModifier, vk::kDown},
            {Qt::Key_Right, Qt::NoModifier, vk::kRight},
            {Qt::Key_Escape, Qt::NoModifier, vk::kEscape},
            {Qt::Key_F1, Qt::NoModifier, 0},
        };
        for (const auto& c : cases) {
            const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
            QCOMPARE(VirtualKeyCode(event), c.code);
        }
    }

    void flatButtonLook() {
        QWidget window;
        window.resize(200, 100);
        // The window owns the button as its child, so there is no delete. At 109 by 19 pixels its
        // last pixel is (108, 18), which is why the loops below cover x 1 to 107 and y 1 to 17,
        // leaving out the one-pixel frame.
        auto* button = new TFlatSpeedButton("Save Steps", &window);
        button->setGeometry(10, 10, 109, 19);
        window.show();
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);

        QImage rest = grab(*button);
        QCOMPARE(rest.pixelColor(0, 0), colours::kLightGreen);
        QCOMPARE(rest.pixelColor(108, 18), colours::kLightGreen);
        QCOMPARE(rest.pixelColor(2, 2), colours::kBlack);
        // Where the glyphs fall depends on the font, so the centre is only a first try. If it
        // misses, one pure lime pixel anywhere inside the frame is enough.
        QVERIFY2(
            rest.pixelColor(54, 9) == colours::kLime ||
                [&] {
                    for (int x = 1; x < 108; ++x)
                        for (int y = 1; y < 18; ++y)
                            if (rest.pixelColor(x, y) == colours::kLime)
                                return true;
                    return false;
                }(),
            "lime caption");

        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(button, &enter);
        QCOMPARE(button->faceColour(), colours::kDarkNavy);
        QCOMPARE(grab(*button).pixelColor(2, 2), colours::kDarkNavy);
        // Pressed wins over hover: no leave event has been sent yet, and still the face turns
        // black.
        button->setDown(true);
        QCOMPARE(button->faceColour(), colours::kBlack);
        button->setDown(false);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
        QCOMPARE(button->faceColour(), colours::kBlack);

        button->setEnabled(false);
        // The same enter event that turned the face navy must have no effect while the button is
        // disabled.
        QApplication::sendEvent(button, &enter);
        QCOMPARE(button->faceColour(), colours::kBlack);
        const QImage disabled = grab(*button);
        bool lime = false;
        bool highlight = false;
        bool shadow = false;
        // A disabled caption is drawn in the palette's light and dark shades instead of lime, so
        // both shades must turn up and lime must not.
        for (int x = 1; x < 108; ++x) {
            for (int y = 1; y < 18; ++y) {
                const QColor c = disabled.pixelColor(x, y);
                lime |= c == colours::kLime;
                highlight |= c == button->palette().color(QPalette::Light);
                shadow |= c == button->palette().color(QPalette::Dark);
            }
        }
        QVERIFY(!lime);
        QVERIFY(highlight);
        QVERIFY(shadow);
    }

    void flatEditLook() {
        QWidget window;
        window.resize(500, 100);
        auto* first = new TFlatEdit(&window);
        first->setGeometry(10, 10, 200, 19);
        auto* second = new TFlatEdit(&window);
        second->setGeometry(10, 40, 200, 19);
        auto* plain = new QLineEdit(&window);
        plain->setGeometry(10, 70, 50, 20);
        window.show();
        // Keyboard focus takes effect only in the active window, so the setFocus calls below
        // depend on this.
        QApplication::setActiveWindow(&window);
        QCOMPARE(TFlatEdit().height(), QFontMetrics(WindowFont(true)).lineSpacing() + 6);

        // Giving focus to an ordinary line edit makes sure that neither flat edit holds it, which
        // is the state the resting and hover colours are defined for.
        plain->setFocus();
        QCOMPARE(first->backgroundColour(), colours::kBlack);
        QImage look = grab(*first);
        QCOMPARE(look.pixelColor(0, 0), colours::kLightGreen);
        QCOMPARE(look.pixelColor(1, 1), colours::kBlack);
        QCOMPARE(look.pixelColor(2, 2), colours::kBlack);

        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(second, &enter);
        QCOMPARE(second->backgroundColour(), colours::kDarkNavy); // hover, no flat edit focused

        // No leave event is sent to the second edit, so it still counts as hovered. Its return to
        // black can only come from the first one taking the focus.
        first->setFocus();
        QCOMPARE(first->backgroundColour(), colours::kDarkNavy);
        QCOMPARE(second->backgroundColour(), colours::kBlack); // hover loses to a focused flat edit
        look = grab(*first);
        QCOMPARE(look.pixelColor(0, 0), colours::kLightGreen);
        QCOMPARE(look.pixelColor(1, 1), colours::kDarkNavy);
    }

    void previewerWindow() {
        FakeDialogs dialogs;
        ScriptablePlayer::Calls calls;
        // Locals are destroyed in reverse order, so the dialogs and the call record outlive the
        // previewer they were handed to.
        Tplaybackfrm previewer(std::make_unique<ScriptablePlayer>(calls), dialogs);
        QCOMPARE(previewer.windowTitle(),
                 QStringLiteral("ZuvaloPC - Zuvalo Step Gen Previewer Module"));
        QCOMPARE(previewer.size(), QSize(464, 493));
        QVERIFY(!previewer.isVisible());
        // The display starts below a 41 pixel row and reaches the window's bottom edge: 41 + 452 =
        // 493.
        QCOMPARE(previewer.DXDraw1->geometry(), QRect(0, 41, 464, 452));
        QCOMPARE(previewer.Button1->text(), QStringLiteral("Load Step File"));
        QCOMPARE(previewer.Button2->text(), QStringLiteral("Load Track File"));
        QCOMPARE(previewer.Button3->text(), QStringLiteral("Play"));
        QVERIFY(!previewer.Button3->isEnabled());

        previewer.showAndRaise();
        QVERIFY(previewer.isVisible());
        previewer.showAndRaise(); // already shown: only brought to the front
        QVERIFY(previewer.isVisible());
        previewer.close();
        QVERIFY(!previewer.isVisible());
        // Closing must only hide the window, so that it can be shown again. Deletion on close
        // would also be fatal here, as the previewer is on the stack.
        QVERIFY(!previewer.testAttribute(Qt::WA_DeleteOnClose));
    }
};

// The .moc include after this line is needed because the Q_OBJECT class is defined in a .cpp file;
// without it the class's meta-object code would be missing at link time.
ZUVALO_WINDOW_TEST_MAIN(GuiBaseTest)
#include "GuiBaseTest.moc"
