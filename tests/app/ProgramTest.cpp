// The built program run as a user would run it: what it prints and how it ends when asked for
// help or its version or its offset, given a wrong command line, or started without a display,
// the tempo map it finds with --tempo and a chart it converts with --convert (neither needs a
// display).
#include "fakes/QtFiles.h"
#include "fakes/RenderedHits.h"
#include "fakes/SoundFiles.h"

#include <cmath>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Starts the built program as a separate process and checks its exit code, standard output and
// standard error. Run() builds a small environment, waits for the program to end and returns a
// Finished, which the tests then examine. Tests that need files make them in a temporary folder of
// their own, so none relies on what another has written. A slot whose name ends in _data fills a
// table, and the slot of the same name without that ending runs once for each row.
struct Finished {
    // The starting values of exitCode and status read as a failure, so a result that Run() gives
    // up on cannot pass for a normal exit.
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString out;
    QString err;
};

// Runs the program with `arguments` in an environment holding only `environment` (and PATH),
// so that no display leaks in from the test's own. Bounded: 30 s.
Finished Run(const QStringList& arguments, const QStringList& environment = {}) {
    QProcessEnvironment env;
    env.insert("PATH", qEnvironmentVariable("PATH"));
    for (const QString& entry : environment) {
        // Splits at the first = only, so a value may contain more of them: A=b=c sets A to b=c.
        env.insert(entry.section('=', 0, 0), entry.section('=', 1));
    }
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(ZUVALO_PROGRAM), arguments);
    Finished result;
    if (!process.waitForFinished(30000)) {
        // kill() only sends the signal. The second wait lets the process really end before
        // QProcess is destroyed.
        process.kill();
        process.waitForFinished();
        result.err = QStringLiteral("(did not end in 30 s)");
        return result;
    }
    result.exitCode = process.exitCode();
    result.status = process.exitStatus();
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

} // namespace

class ProgramTest : public QObject {
    Q_OBJECT

private slots:
    void answers_data() {
        // The column types must be the ones QFETCH names in answers(), or the fetch fails when the
        // test runs.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("version") << QStringList{"--version"} << 0
                                 << "zuvalo-stepgen " ZUVALO_VERSION "\n"
                                 << "";
        // A wrong command line ends with 2, while a well-formed request that fails ends with 1, as
        // the later tests show.
        QTest::newRow("unknown option")
            << QStringList{"--bogus"} << 2 << ""
            << "zuvalo-stepgen: Unknown option 'bogus'.\nTry 'zuvalo-stepgen --help'.\n";
        QTest::newRow("too many files")
            << QStringList{"a", "b", "c"} << 2 << ""
            << "zuvalo-stepgen: too many arguments (at most MUSIC and CHART)\n"
               "Try 'zuvalo-stepgen --help'.\n";
    }
    // None of these needs a display.
    void answers() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Finished finished = Run(arguments);
        // Compared first because QCOMPARE leaves the slot at the first mismatch: a failing run
        // then shows the program's own complaint and not just a different exit code.
        QCOMPARE(finished.err, err);
        QCOMPARE(finished.status, QProcess::NormalExit);
        QCOMPARE(finished.exitCode, exitCode);
        QCOMPARE(finished.out, out);
    }

    void help() {
        const Finished finished = Run({"--help"});
        QCOMPARE(finished.exitCode, 0);
        // Only the first line and one option are checked, so the rest of the help text can change
        // without touching this test.
        QVERIFY2(finished.out.startsWith("Usage: zuvalo-stepgen [options] [MUSIC [CHART]]\n"),
                 qPrintable(finished.out));
        QVERIFY(finished.out.contains("--version"));
        QCOMPARE(finished.err, QString());
    }

    // --tempo: the map on standard output, or one line on standard error and exit code 1.
    void tempo() {
        QTemporaryDir dir;
        const QString beats = dir.filePath("beats.wav");
        constexpr int kRate = 44100;
        std::vector<float> track(static_cast<std::size_t>(10 * kRate), 0.0F);
        // The beats go in at 100 BPM from 300 ms, and these are the two numbers the program has to
        // find again below.
        zuvalo::fakes::AddBeats(track, kRate, 100, 300, 10000, zuvalo::fakes::NoiseHit(kRate));
        zuvalo::fakes::WriteWave(beats.toStdString(), track, kRate);
        const QString silence = dir.filePath("silence.wav");
        zuvalo::fakes::WriteWave(silence.toStdString(), std::vector<float>(kRate, 0.0F), kRate);

        const Finished found = Run({"--tempo", beats});
        QCOMPARE(found.err, QString());
        QCOMPARE(found.exitCode, 0);
        const QStringList fields = found.out.trimmed().split(' ');
        // Must come before the fields are indexed: a mismatch leaves the slot, so fields[0] to
        // fields[2] exist from here on. The trim above hides the line end, which is why it is
        // checked separately.
        QCOMPARE(fields.size(), 3);
        // The start and the tempo are measured from sound, so they are compared within a
        // tolerance. At 100 BPM a beat lasts 600 ms, and an error of 0.05 BPM shifts it by about
        // 0.3 ms.
        QVERIFY2(std::abs(fields[0].toDouble() - 300) < 0.5, qPrintable(found.out));
        QVERIFY2(std::abs(fields[1].toDouble() - 100) < 0.05, qPrintable(found.out));
        QCOMPARE(fields[2], QStringLiteral("4"));
        QVERIFY(found.out.endsWith('\n'));

        // A readable file without a beat is a failure too: standard output stays empty, so a
        // caller never takes the message for a map.
        const Finished none = Run({"--tempo", silence});
        QCOMPARE(none.err, "zuvalo-stepgen: no steady beat found in " + silence + "\n");
        QCOMPARE(none.exitCode, 1);
        QCOMPARE(none.out, QString());

        const Finished missing = Run({"--tempo", dir.filePath("missing.mp3")});
        QCOMPARE(missing.err, "zuvalo-stepgen: Cannot find the music file \"" +
                                  dir.filePath("missing.mp3") + "\".\n");
        QCOMPARE(missing.exitCode, 1);
    }

    // --convert: a step file and its map to .osu and back; a file of several charts listed; a
    // failure says why and writes nothing.
    void convert() {
        QTemporaryDir dir;
        const QString chart =
            zuvalo::fakes::WriteTestFile(dir.filePath("song.zvl"), "L 1000\r\nR 1250\r\n");
        // Shares its base name with song.zvl and is not named on the command line; the program
        // picks it up by itself.
        zuvalo::fakes::WriteTestFile(dir.filePath("song.tempo"), "1000 120 4\n");
        const Finished there = Run({"--convert", chart, dir.filePath("song.osu")});
        QCOMPARE(there.err, QString());
        QCOMPARE(there.exitCode, 0);
        const Finished back =
            Run({"--convert", dir.filePath("song.osu"), dir.filePath("back.zvl")});
        QCOMPARE(back.exitCode, 0);
        // Compared byte for byte, so the CRLF line ends must survive the trip as well as the
        // times.
        QCOMPARE(zuvalo::fakes::ReadTestFile(dir.filePath("back.zvl")),
                 QByteArray("L 1000\r\nR 1250\r\n"));
        // The map travels inside song.osu and is written out again beside the step file. The .sm
        // conversion below depends on it.
        QVERIFY(QFile::exists(dir.filePath("back.tempo")));

        // Neither chart states a difficulty or a description, so its line in the listing holds
        // just the number and the note count.
        const QString two = zuvalo::fakes::WriteTestFile(
            dir.filePath("two.ssc"), "#BPMS:0=120;#NOTEDATA:;#STEPSTYPE:dance-solo;#NOTES:100000;"
                                     "#NOTEDATA:;#STEPSTYPE:dance-solo;#NOTES:010000;");
        const Finished listed = Run({"--convert", two, dir.filePath("two.qua")});
        QCOMPARE(listed.exitCode, 1);
        QCOMPARE(listed.out, QStringLiteral("  1  (1 note)\n  2  (1 note)\n"));
        // --chart takes the number shown in the listing, which starts at 1.
        const Finished chosen = Run({"--convert", two, dir.filePath("two.qua"), "--chart", "2"});
        QCOMPARE(chosen.exitCode, 0);

        const Finished withMap = Run({"--convert", dir.filePath("back.zvl"), dir.filePath("x.sm")});
        QCOMPARE(withMap.exitCode, 0); // back.tempo came along
        // With the map gone the same input has to fail, which shows that the conversion before it
        // really used back.tempo.
        QFile::remove(dir.filePath("back.tempo"));
        // Writes to a new name because x.sm already exists, and a leftover file would spoil the
        // check that nothing was written.
        const Finished noMap = Run({"--convert", dir.filePath("back.zvl"), dir.filePath("y.sm")});
        QCOMPARE(noMap.exitCode, 1);
        QVERIFY2(noMap.err.startsWith("zuvalo-stepgen: A tempo map is needed for .sm"),
                 qPrintable(noMap.err));
        QVERIFY(!QFile::exists(dir.filePath("y.sm")));
    }

    // --offset reads the settings in $XDG_CONFIG_HOME and needs no display.
    void offset_data() {
        QTest::addColumn<QByteArray>("settings"); // empty: no settings file
        QTest::addColumn<QString>("out");
        QTest::addColumn<bool>("complains");
        QTest::newRow("none kept") << QByteArray() << "none\n" << false;
        QTest::newRow("late") << QByteArray("[calibration]\noffsetMs=23.4\n") << "23\n" << false;
        QTest::newRow("early") << QByteArray("[calibration]\noffsetMs=-8\n") << "-8\n" << false;
        // A value that is not a number counts as no offset. It costs one line on standard error
        // but leaves the exit code at 0.
        QTest::newRow("junk") << QByteArray("[calibration]\noffsetMs=soon\n") << "none\n" << true;
    }
    void offset() {
        QFETCH(QByteArray, settings);
        QFETCH(QString, out);
        QFETCH(bool, complains);
        QTemporaryDir config;
        if (!settings.isEmpty()) {
            // The folder has to exist first, since opening a QFile for writing creates the file
            // but not its parent folders.
            QVERIFY(QDir(config.path()).mkpath("zuvalo-stepgen"));
            QFile file(config.filePath("zuvalo-stepgen/zuvalo-stepgen.conf"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file is flushed and closed when it goes out of scope at the end of this block,
            // before the program is started to read it.
            file.write(settings);
        }
        const Finished finished = Run({"--offset"}, {"XDG_CONFIG_HOME=" + config.path()});
        QCOMPARE(finished.exitCode, 0);
        QCOMPARE(finished.out, out);
        // Counts lines and not words: a complaint must be exactly one line, and the good rows must
        // print none.
        QCOMPARE(finished.err.count('\n'), complains ? 1 : 0);
    }

    void withoutADisplay_data() {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no DISPLAY") << QStringList{} << "DISPLAY is not set";
        // Here DISPLAY is set but no server is expected to answer, so the reason names the display
        // that was tried.
        QTest::newRow("display not there")
            << QStringList{"DISPLAY=:65000"} << "cannot connect to X display \":65000\"";
        // Naming the platform plugin must not get past the check for a display.
        QTest::newRow("xcb asked for")
            << QStringList{"QT_QPA_PLATFORM=xcb"} << "DISPLAY is not set";
    }
    // One line on standard error and exit code 1: no abort, no message from the toolkit.
    void withoutADisplay() {
        QFETCH(QStringList, environment);
        QFETCH(QString, reason);
        // This test creates no song.wav, yet the expected line speaks only of the display.
        const Finished finished = Run({"song.wav"}, environment);
        QCOMPARE(finished.err, QStringLiteral("zuvalo-stepgen: no display to show the windows on "
                                              "(%1); run it in a desktop session\n")
                                   .arg(reason));
        // An abort would be reported as CrashExit, so this tells a deliberate exit with code 1
        // from a crash.
        QCOMPARE(finished.status, QProcess::NormalExit);
        QCOMPARE(finished.exitCode, 1);
        QCOMPARE(finished.out, QString());
    }
};

// Creates no application object, so the test itself needs no display either; QProcess works here
// without an event loop because Run() uses its blocking wait.
QTEST_APPLESS_MAIN(ProgramTest)
#include "ProgramTest.moc"
