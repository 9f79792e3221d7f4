// Files dragged onto the windows: a music file fills the recorder's Music File as if typed, a
// step file is loaded by the previewer as "Load Step File" loads one, a chart (the program's own
// or another game's) by the chart editor as Ctrl+O opens one; anything else is refused.
#include "fakes/FakeDialogs.h"
#include "fakes/FakeErrorBox.h"
#include "fakes/ScriptablePlayer.h"
#include "fakes/WindowTestMain.h"

#include "gui/controls/TFlatEdit.h"
#include "gui/controls/TFlatSpeedButton.h"
#include "gui/editor/ChartEditorWindow.h"
#include "gui/previewer/Tplaybackfrm.h"
#include "gui/recorder/TForm1.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace zuvalo;
using namespace zuvalo::gui;
using namespace zuvalo::fakes;

namespace {

// Drags `urls` onto `target` and drops them there; true when the window took the drop.
bool DragAndDrop(QWidget& target, const QList<QUrl>& urls) {
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint at(target.width() / 2, target.height() - 10);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &drop);
    return drop.isAccepted();
}

QString MakeFile(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes = {}) {
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        return {};
    }
    return file.fileName();
}

} // namespace

class DropTest : public QObject {
    Q_OBJECT

    FakeDialogs m_dialogs;
    QTemporaryDir m_folder;

private slots:
    void recorder_data() {
        QTest::addColumn<QStringList>("dropped"); // names in the test folder, or full URLs
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("musicFile"); // what Music File holds after, in the folder
        QTest::newRow("wav") << QStringList{"song.wav"} << true << "song.wav";
        QTest::newRow("upper-case ending") << QStringList{"LOUD.MP3"} << true << "LOUD.MP3";
        QTest::newRow("the first music file of several")
            << QStringList{"notes.txt", "tune.mid", "song.wav"} << true << "tune.mid";
        QTest::newRow("not music") << QStringList{"notes.txt"} << false << "";
        QTest::newRow("a step file") << QStringList{"chart.zvl"} << false << "";
        QTest::newRow("remote") << QStringList{"https://zuvalo.example.org/song.ogg"} << false
                                << "";
    }
    void recorder() {
        QFETCH(QStringList, dropped);
        QFETCH(bool, taken);
        QFETCH(QString, musicFile);
        QList<QUrl> urls;
        for (const QString& name : dropped) {
            urls << (name.contains(':') ? QUrl(name)
                                        : QUrl::fromLocalFile(MakeFile(m_folder, name)));
        }
        TForm1 form(std::make_unique<ScriptablePlayer>(), m_dialogs);
        form.show();
        QCOMPARE(DragAndDrop(form, urls), taken);
        QCOMPARE(form.Edit1->text(), musicFile.isEmpty() ? "" : m_folder.filePath(musicFile));
        QCOMPARE(form.Button1->isEnabled(), taken); // Edit1Change ran for the dropped name
    }

    void recorderRefusesDropsWhileCapturing() {
        TForm1 form(std::make_unique<ScriptablePlayer>(), m_dialogs);
        form.Edit1->setText(QStringLiteral("/earlier/song.wav"));
        form.Edit1->setEnabled(false); // as while a recording captures
        QVERIFY(!DragAndDrop(form, {QUrl::fromLocalFile(MakeFile(m_folder, "song.wav"))}));
        QCOMPARE(form.Edit1->text(), QStringLiteral("/earlier/song.wav"));
    }

    void previewerLoadsADroppedStepFile() {
        FakeErrorBox errors;
        Tplaybackfrm form(std::make_unique<ScriptablePlayer>(), m_dialogs);
        const QString chart = MakeFile(m_folder, "chart.zvl", "L 1520\r\nA 1987\r\n");
        QVERIFY(!DragAndDrop(form, {QUrl::fromLocalFile(MakeFile(m_folder, "song.wav"))}));
        QVERIFY(form.previewer().steps().empty());
        QVERIFY(DragAndDrop(form, {QUrl::fromLocalFile(chart)}));
        QCOMPARE(form.previewer().steps(), (StepList{"L 1520", "A 1987"}));
        QCOMPARE(errors.shown, QStringList{});
    }

    // The same error box as for a file chosen with "Load Step File"; the list stays as it was.
    void previewerReportsAStepFileItCannotRead() {
        FakeErrorBox errors;
        Tplaybackfrm form(std::make_unique<ScriptablePlayer>(), m_dialogs);
        QVERIFY(
            DragAndDrop(form, {QUrl::fromLocalFile(MakeFile(m_folder, "good.zvl", "R 5\r\n"))}));
        QVERIFY(QDir(m_folder.path()).mkdir("folder.zvl"));
        QVERIFY(DragAndDrop(form, {QUrl::fromLocalFile(m_folder.filePath("folder.zvl"))}));
        QCOMPARE(errors.shown.size(), 1);
        QVERIFY2(errors.shown.front().startsWith("Cannot open file"),
                 qPrintable(errors.shown.front()));
        QCOMPARE(form.previewer().steps(), StepList{"R 5"});
    }

    void chartEditorOpensADroppedChartOfAnotherGame() {
        ChartEditorWindow editor(std::make_unique<ScriptablePlayer>(), m_dialogs);
        QVERIFY(!DragAndDrop(editor, {QUrl::fromLocalFile(MakeFile(m_folder, "notes.txt"))}));
        const QString osu = MakeFile(m_folder, "six.osu",
                                     "[General]\nMode: 3\n[Difficulty]\nCircleSize:6\n"
                                     "[HitObjects]\n469,192,1500,1,0,0:0:0:0:\n");
        QVERIFY(DragAndDrop(editor, {QUrl::fromLocalFile(osu)}));
        QCOMPARE(editor.chartEditor().chart().toLines(), StepList{"R 1500"});
    }
};

ZUVALO_WINDOW_TEST_MAIN(DropTest)
#include "DropTest.moc"
