// The previewer with the real media player on the real sound output (the test environment's
// null sink): every note must leave on the first scheduler tick at which the music's position
// has reached the note's time minus the lead time, in list order. The claim does not depend on
// how often ticks arrive, so a busy machine slows the run but does not change the verdict.
#include "fakes/FakeDialogs.h"
#include "fakes/FakeErrorBox.h"
#include "fakes/WindowTestMain.h"

#include "base/Error.h"
#include "fakes/PositionLog.h"
#include "gui/previewer/Tplaybackfrm.h"
#include "media/CreateMediaPlayer.h"
#include "stepdata/Lanes.h"
#include "stepdata/StepLine.h"

#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <vector>

using namespace zuvalo;
using namespace zuvalo::gui;
using namespace zuvalo::fakes;

namespace {

bool InCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

QString Fixture(const char* name) {
    return QStringLiteral(ZUVALO_PREVIEWER_FIXTURES "/") + QString::fromLatin1(name);
}

} // namespace

class PreviewerAudioTest : public QObject {
    Q_OBJECT

private slots:
    void everyNoteLeavesOnTheFirstTickAtWhichItIsDue() {
        {
            const auto probe = CreateMediaPlayer();
            probe->setFileName(Fixture("track.wav").toStdString());
            try {
                probe->open();
            } catch (const Error& e) {
                if (InCi()) {
                    QFAIL(qPrintable(QStringLiteral("no sound output in CI: ") + e.what()));
                }
                QSKIP(
                    qPrintable(QStringLiteral("no sound output (run under scripts/test-env.sh): ") +
                               e.what()));
            }
        }

        // A chart over the 3 s track: two lines due at once, then one every 40 to 100 ms in
        // every lane, the last due 2.8 s in.
        StepList chart{"B 0", "L 3049"};
        for (int due = 60, i = 0; due <= 2800; due += 40 + (i * 37) % 61, ++i) {
            chart.push_back(FormatStepLine(kLanes[static_cast<std::size_t>(i) % 6], due + 3050));
        }
        QTemporaryDir dir;
        const QString chartFile = dir.filePath(QStringLiteral("chart.zvl"));
        {
            QFile file(chartFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            for (const std::string& line : chart) {
                file.write(QByteArray::fromStdString(line + "\r\n"));
            }
        }

        FakeErrorBox box;
        FakeDialogs dialogs;
        dialogs.answers = {chartFile, Fixture("track.wav")};
        auto logged = std::make_unique<zuvalo::fakes::PositionLog>(CreateMediaPlayer());
        zuvalo::fakes::PositionLog& log = *logged;
        Tplaybackfrm form(std::move(logged), dialogs);
        log.current = [&form] {
            return form.previewer().NextStep;
        };
        const std::size_t receptors = form.DXSpriteEngine1.Count();
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QTest::mouseClick(form.Button2, Qt::LeftButton);
        QTest::mouseClick(form.Button3, Qt::LeftButton);
        QCOMPARE(box.shown, QStringList{});
        QVERIFY(form.Timer1.Enabled());

        const auto lines = static_cast<std::int32_t>(chart.size());
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (form.previewer().NextStep >= lines) {
                loop.quit();
            }
        });
        poll.start(10);
        QTimer::singleShot(20'000, &loop, [&] { loop.exit(1); });
        QCOMPARE(loop.exec(), 0);
        form.FormClose();
        QCOMPARE(box.shown, QStringList{});

        // Per line: every reading made while it was the current line but the last was before
        // its due position, and the last (the release) had reached it.
        std::int32_t previousStep = 0;
        for (const auto& reading : log.readings()) {
            QVERIFY2(reading.current >= previousStep && reading.current < lines,
                     "the scheduler went back or past the end");
            previousStep = reading.current;
        }
        const auto readsOf = log.readsPerLine(chart.size());
        for (std::size_t i = 0; i < chart.size(); ++i) {
            const std::int64_t due = std::int64_t{ParseStepLine(chart[i]).timeMs} - 3050;
            const auto& reads = readsOf[i];
            QVERIFY2(!reads.empty(), qPrintable(QStringLiteral("line %1 never read").arg(i)));
            for (std::size_t r = 0; r + 1 < reads.size(); ++r) {
                QVERIFY2(reads[r] < due, qPrintable(QStringLiteral("line %1 (due %2) was due at "
                                                                   "%3 ms but held back")
                                                        .arg(i)
                                                        .arg(due)
                                                        .arg(reads[r])));
            }
            QVERIFY2(reads.back() >= due,
                     qPrintable(QStringLiteral("line %1 (due %2) left at %3 ms, early")
                                    .arg(i)
                                    .arg(due)
                                    .arg(reads.back())));
        }

        // One note per line, in list order, each in its lane's column.
        QCOMPARE(form.DXSpriteEngine1.Count(), receptors + chart.size());
        for (std::size_t i = 0; i < chart.size(); ++i) {
            const Lane* lane = LaneForLetter(ParseStepLine(chart[i]).letter);
            QVERIFY(lane != nullptr);
            QCOMPARE(form.DXSpriteEngine1.Sprite(receptors + i).X(),
                     static_cast<double>(lane->previewerX));
        }
    }
};

ZUVALO_WINDOW_TEST_MAIN(PreviewerAudioTest)
#include "PreviewerAudioTest.moc"
