// The "Open Take…" window over a scratch takes folder: what it lists and selects, and which take
// Enter, a double click or "Open" hands to the opener, with which music and which message.
#include "fakes/FakeDialogs.h"
#include "fakes/FakeErrorBox.h"
#include "fakes/ScratchTakes.h"
#include "fakes/WindowTestMain.h"

#include "gui/takes/OpenTakeWindow.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <ctime>
#include <filesystem>
#include <fstream>

using namespace zuvalo;
using namespace zuvalo::gui;
using namespace zuvalo::fakes;
using journal::TakeEnd;

namespace {

// Builds the expected steps in the type the opener receives, so that whole takes can be compared
// at once, order included.
StepList Lines(const QStringList& lines) {
    StepList list;
    for (const QString& line : lines) {
        list.push_back(line.toStdString());
    }
    return list;
}

} // namespace

// One fixture object serves all tests and data rows. init rebuilds the takes and clears the
// records before each of them, and cleanup removes the takes again, so a take added or deleted by
// one test is not seen by the next.
class OpenTakeWindowTest : public QObject {
    Q_OBJECT

    // What the opener was given, one entry per call.
    struct Opened {
        // Held by value, so an entry stays valid after the call that delivered it has returned.
        StepList steps;
        QString music;
        QString takeName;
    };

    // The scratch directory lasts as long as the fixture and is deleted with it; between tests
    // only its takes folder is removed.
    QTemporaryDir m_root;
    std::string m_folder;
    std::string m_music;
    FakeDialogs m_dialogs;
    std::vector<Opened> m_opened;
    // Read when the opener is called, not when it is made, so a test may change it at any time
    // before the take is opened.
    bool m_openerAgrees = true;
    QWidget m_shownIn; // where the opener says the take is shown

    // encodeName gives the bytes the file system uses, which is what the std::string paths need.
    std::string root() const { return QFile::encodeName(m_root.path()).toStdString(); }

    // The call is recorded before the answer is chosen, so a refused take counts as well. A null
    // result means the editor did not open it. The lambda captures the fixture, so it must not be
    // called after the fixture is gone.
    OpenTakeWindow::Opener opener() {
        return [this](const StepList& steps, const QString& music, const QString& takeName) {
            m_opened.push_back({steps, music, takeName});
            return m_openerAgrees ? &m_shownIn : nullptr;
        };
    }

private slots:
    // The start times show in local time: this machine's zone is two hours east of UTC here.
    void initTestCase() {
        // In a POSIX TZ string the sign is reversed: -2 means two hours ahead of UTC. tzset makes
        // the C library take up the change.
        qputenv("TZ", "XYZ-2");
        tzset();
    }

    // Three takes, oldest first: one whose music is there, one whose music is gone and, newest,
    // one whose sidecar names no music.
    void init() {
        // If this fails, init returns early and Qt Test does not run the test itself.
        QVERIFY(m_root.isValid());
        m_folder = root() + "/takes";
        m_music = root() + "/song.ogg";
        std::ofstream(m_music) << "music";
        WriteScratchTake(m_folder, "20261215-160503-123_song", {"L 100", "A 250"},
                         ScratchSidecar(m_music, "2026-12-15T16:05:03.123Z", TakeEnd::EndOfSong,
                                        "/charts/song.zvl"));
        WriteScratchTake(
            m_folder, "20261215-170000-000_gone", {"B 5"},
            ScratchSidecar(root() + "/gone.mp3", "2026-12-15T17:00:00.000Z", TakeEnd::Escape));
        // A sidecar is present here but holds no readable data, unlike the take written later with
        // std::nullopt.
        WriteScratchTake(m_folder, "20261216-080000-000_nomusic", {"X 1", "Y 2", "R 3"},
                         std::string("junk"));
        m_opened.clear();
        m_dialogs.messages.clear();
        m_dialogs.messageParents.clear();
        m_openerAgrees = true;
    }
    void cleanup() { std::filesystem::remove_all(root() + "/takes"); }

    void listsTheTakesNewestFirstWithTheNewestSelected() {
        QWidget parent;
        OpenTakeWindow& window = ShowOpenTake(parent, m_folder, m_dialogs, opener());
        QCOMPARE(window.windowTitle(), QStringLiteral("Open Take\u2026"));
        QVERIFY(window.isVisible());
        QTreeWidget& list = window.takeList();
        QCOMPARE(list.topLevelItemCount(), 3);
        QCOMPARE(list.currentItem(), list.topLevelItem(0));
        QVERIFY(list.currentItem()->isSelected());
        QCOMPARE(window.focusWidget(), &list);
        // Gathers the text of every column, so that a whole row is compared in one step.
        const auto row = [&list](int i) {
            QStringList texts;
            for (int column = 0; column < list.columnCount(); ++column) {
                texts << list.topLevelItem(i)->text(column);
            }
            return texts;
        };
        // With the sidecar unreadable, the start time can only come from the take's name: 080000
        // in UTC is shown as 10:00:00. The step count, 3, still comes from the step file.
        QCOMPARE(row(0), (QStringList{"2026-12-16 10:00:00", "(unknown)", "3", "not ended",
                                      "not saved", "incomplete: damaged sidecar"}));
        QCOMPARE(row(1),
                 (QStringList{"2026-12-15 19:00:00", QString::fromStdString(root() + "/gone.mp3"),
                              "1", "Escape", "not saved", "music file gone"}));
        // Column 1 holds the music path, struck out when that file no longer exists.
        QVERIFY(list.topLevelItem(1)->font(1).strikeOut());
        QCOMPARE(row(2), (QStringList{"2026-12-15 18:05:03", QString::fromStdString(m_music), "2",
                                      "end of song", "/charts/song.zvl", ""}));
        QVERIFY(!list.topLevelItem(2)->font(1).strikeOut());
        QCOMPARE(window.heading(), QStringLiteral("Takes kept in %1, newest first:")
                                       .arg(QString::fromStdString(m_folder)));

        // Shown again, it is the same window, listing afresh.
        WriteScratchTake(m_folder, "20261217-000000-000_new", {"L 1"}, std::nullopt);
        // The same parent gives the same window, so the list reference taken earlier stays valid.
        // The selection has to move to the new top row.
        QCOMPARE(&ShowOpenTake(parent, m_folder, m_dialogs, opener()), &window);
        QCOMPARE(list.topLevelItemCount(), 4);
        QCOMPARE(list.currentItem(), list.topLevelItem(0));
    }

    // Down moves the selection from the newest; Enter opens what is selected.
    void enterOpensTheChosenTake_data() {
        // Counts rows down from the newest take: 0 is the one without a music name, 1 the one
        // whose music is gone, 2 the complete one.
        QTest::addColumn<int>("downs");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("withMusic");
        QTest::addColumn<QString>("message");
        QTest::newRow("no music named") << 0 << QStringList{"X 1", "Y 2", "R 3"} << false
                                        << "This take does not say which music file it was "
                                           "recorded to: it opens without music.";
        QTest::newRow("music gone") << 1 << QStringList{"B 5"} << false
                                    << "The music file \"<root>/gone.mp3\" of this take is "
                                       "gone: it opens without music.";
        QTest::newRow("music there") << 2 << QStringList{"L 100", "A 250"} << true << "";
    }
    void enterOpensTheChosenTake() {
        QFETCH(int, downs);
        QFETCH(QStringList, steps);
        QFETCH(bool, withMusic);
        QFETCH(QString, message);
        QWidget parent;
        OpenTakeWindow& window = ShowOpenTake(parent, m_folder, m_dialogs, opener());
        for (int i = 0; i < downs; ++i) {
            QTest::keyClick(&window.takeList(), Qt::Key_Down);
        }
        QTest::keyClick(&window.takeList(), Qt::Key_Return);
        QCOMPARE(m_opened.size(), std::size_t{1});
        QCOMPARE(m_opened[0].steps, Lines(steps));
        // Without usable music the opener gets an empty string, not the path of the missing file.
        QCOMPARE(m_opened[0].music, withMusic ? QString::fromStdString(m_music) : QString());
        // "<root>" stands for the scratch directory, whose path differs from run to run. replace
        // changes message in place, but it stays non-empty, so the check after this one still
        // picks the right branch.
        QCOMPARE(m_dialogs.messages,
                 message.isEmpty()
                     ? QStringList()
                     : QStringList{message.replace("<root>", QString::fromStdString(root()))});
        // The message belongs to the widget the opener returned, not to this window, which is
        // hidden once the take is open.
        QCOMPARE(m_dialogs.messageParents,
                 message.isEmpty() ? QList<QWidget*>() : QList<QWidget*>{&m_shownIn});
        QVERIFY(!window.isVisible());
    }

    void aDoubleClickOpensTheTakeClicked() {
        QWidget parent;
        OpenTakeWindow& window = ShowOpenTake(parent, m_folder, m_dialogs, opener());
        // The click position is computed from the laid-out rows, so the window has to be on screen
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTreeWidget& list = window.takeList();
        // Row 2 is the oldest take, while row 0 is selected at the start. Getting row 2 shows that
        // the clicked row is opened, and the single record below shows that the extra clicks do
        // not open it again.
        const QPoint at = list.visualItemRect(list.topLevelItem(2)).center();
        QVERIFY(list.viewport()->rect().contains(at));
        // What a double click brings: a click, then the double click and its release.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(m_opened.size(), std::size_t{1});
        QCOMPARE(m_opened[0].steps, (StepList{"L 100", "A 250"}));
        QCOMPARE(m_opened[0].music, QString::fromStdString(m_music));
        QCOMPARE(m_opened[0].takeName, QStringLiteral("20261215-160503-123_song"));
        QVERIFY(!window.isVisible());
    }

    // The editor kept its chart (the author cancelled its question): nothing is said and the
    // window stays for another choice; Escape then closes it without opening anything.
    void aTakeTheEditorDidNotOpenLeavesTheWindowOpen() {
        QWidget parent;
        m_openerAgrees = false;
        OpenTakeWindow& window = ShowOpenTake(parent, m_folder, m_dialogs, opener());
        QTest::keyClick(&window.takeList(), Qt::Key_Return);
        QCOMPARE(m_opened.size(), std::size_t{1});
        // This take names no music, so an accepted open would have brought up a message. None may
        // appear when the opener refuses.
        QVERIFY(m_dialogs.messages.isEmpty());
        QVERIFY(window.isVisible());
        QTest::keyClick(&window.takeList(), Qt::Key_Escape);
        QVERIFY(!window.isVisible());
        QCOMPARE(m_opened.size(), std::size_t{1});
    }

    void aTakeGoneSinceItWasListedIsAnErrorAndTheWindowStays() {
        QWidget parent;
        OpenTakeWindow& window = ShowOpenTake(parent, m_folder, m_dialogs, opener());
        // The step file of the selected take disappears after the listing, so the row is stale
        // when "Open" is clicked. Reading it fails before the opener is called, which is why
        // nothing is recorded.
        std::filesystem::remove(m_folder + "/20261216-080000-000_nomusic.zvl");
        FakeErrorBox errors;
        QTest::mouseClick(&window.openButton(), Qt::LeftButton);
        QCOMPARE(errors.shown.size(), 1);
        QVERIFY2(errors.shown[0].startsWith("Cannot open file"), qPrintable(errors.shown[0]));
        QVERIFY(m_opened.empty());
        QVERIFY(window.isVisible());
    }

    void aFolderWithoutTakesSaysSo_data() {
        QTest::addColumn<QString>("folder"); // <root>: the scratch folder
        QTest::addColumn<QString>("heading");
        QTest::newRow("no takes folder")
            << ""
            << "There is no takes folder: neither XDG_STATE_HOME nor HOME is set.";
        QTest::newRow("not made yet") << "<root>/none"
                                      << "No takes are kept in <root>/none yet.";
        // init writes song.ogg, so this path exists but cannot be listed as a folder.
        QTest::newRow("a file") << "<root>/song.ogg"
                                << "Cannot read the takes folder \"<root>/song.ogg\". Not a "
                                   "directory";
    }
    void aFolderWithoutTakesSaysSo() {
        QFETCH(QString, folder);
        QFETCH(QString, heading);
        const QString scratch = QString::fromStdString(root());
        QWidget parent;
        // folder is a copy fetched for this row, so replacing the placeholder in place does not
        // affect other rows.
        OpenTakeWindow& window =
            ShowOpenTake(parent, QFile::encodeName(folder.replace("<root>", scratch)).toStdString(),
                         m_dialogs, opener());
        QCOMPARE(window.heading(), heading.replace("<root>", scratch));
        QCOMPARE(window.takeList().topLevelItemCount(), 0);
        QVERIFY(!window.openButton().isEnabled());
        // Enter takes a different route from the disabled button, so it is tried separately: with
        // no row to open, the opener must not be called.
        QTest::keyClick(&window.takeList(), Qt::Key_Return);
        QVERIFY(m_opened.empty());
    }
};

ZUVALO_WINDOW_TEST_MAIN(OpenTakeWindowTest)
#include "OpenTakeWindowTest.moc"
