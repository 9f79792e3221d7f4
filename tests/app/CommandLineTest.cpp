// The command line and the display check, without a display: what each command line asks for,
// and when the start-up refuses to go on.
#include "app/CommandLine.h"
#include "app/DisplayCheck.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace zuvalo::app;
using Action = StartRequest::Action;

// Runs ParseCommandLine and MissingDisplay on made-up input and compares the results field by
// field and the messages word for word. Qt Test calls each slot ending in _data first, to fill a
// table, then runs the slot of the same name once per row, where QFETCH reads the columns by name.
// The environment and the X connection test are passed in as arguments, so just the last test
// tries a real connection. The enum is declared as a metatype here because a table column keeps
// its values as variants.
Q_DECLARE_METATYPE(StartRequest::Action)

class CommandLineTest : public QObject {
    Q_OBJECT

    static QString here(const QString& name) { return QDir::current().absoluteFilePath(name); }

private slots:
    // The rows leave out the program name, which accepted() adds both to the input and to the
    // expected toolkit arguments. Values must be streamed in the order of the columns. File names
    // are expected as absolute paths and toolkit holds just the arguments passed on to Qt.
    void accepted_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<StartRequest::Action>("action");
        QTest::addColumn<QString>("music");
        QTest::addColumn<QString>("chart");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QStringList>("toolkit");
        const QStringList none;
        QTest::newRow("nothing") << QStringList{} << Action::Run << ""
                                 << ""
                                 << "" << none;
        QTest::newRow("music") << QStringList{"song.ogg"} << Action::Run << here("song.ogg") << ""
                               << "" << none;
        // An absolute name stays as typed and a relative one is resolved against the current
        // directory: run in /work, out/chart.zvl becomes /work/out/chart.zvl.
        QTest::newRow("music and chart")
            << QStringList{"/m/song.mp3", "out/chart.zvl"} << Action::Run << "/m/song.mp3"
            << here("out/chart.zvl") << "" << none;
        // After the bare -- nothing is an option any more: --help must not give ShowHelp, and
        // -style must not end up among the toolkit arguments.
        QTest::newRow("names after -- are files")
            << QStringList{"--", "-style", "--help"} << Action::Run << here("-style")
            << here("--help") << "" << none;
        // The parser has to know that -platform takes the next argument, or offscreen would be
        // counted as the music file. The toolkit options keep their order with song.wav taken out
        // from between them, and the platform is also stored by itself, the value the display
        // check looks at.
        QTest::newRow("toolkit options stay with the toolkit")
            << QStringList{"-platform", "offscreen", "song.wav", "-style=fusion", "--reverse"}
            << Action::Run << here("song.wav") << ""
            << "offscreen" << QStringList{"-platform", "offscreen", "-style=fusion", "--reverse"};
        QTest::newRow("edit") << QStringList{"--edit"} << Action::Edit << ""
                              << ""
                              << "" << none;
        // With --edit the chart comes first.
        QTest::newRow("edit chart and music")
            << QStringList{"--edit", "take.zvl", "/m/song.ogg"} << Action::Edit << "/m/song.ogg"
            << here("take.zvl") << "" << none;
        // The option changes what the files mean even when it comes after them: take.zvl is the
        // chart here, though without --edit a single file is the music. So the files can't be
        // given their roles until the whole line is read.
        QTest::newRow("edit after the files") << QStringList{"take.zvl", "--edit"} << Action::Edit
                                              << "" << here("take.zvl") << "" << none;
        QTest::newRow("help") << QStringList{"--help"} << Action::ShowHelp << ""
                              << ""
                              << "" << none;
        // Help wins over a file on the same line, and the file is then not reported: music stays
        // empty although song.wav was given.
        QTest::newRow("short help") << QStringList{"-h", "song.wav"} << Action::ShowHelp << ""
                                    << ""
                                    << "" << none;
        QTest::newRow("version") << QStringList{"--version"} << Action::ShowVersion << ""
                                 << ""
                                 << "" << none;
    }
    void accepted() {
        QFETCH(QStringList, arguments);
        QFETCH(StartRequest::Action, action);
        QFETCH(QString, music);
        QFETCH(QString, chart);
        QFETCH(QString, platform);
        QFETCH(QStringList, toolkit);
        // The list has the shape of argv, program path first. That first entry must not count as a
        // file, or the row with no arguments would come out with a music file.
        const StartRequest request =
            ParseCommandLine(QStringList{"/usr/bin/zuvalo-stepgen"} + arguments);
        QCOMPARE(request.action, action);
        QCOMPARE(request.musicFile, music);
        QCOMPARE(request.outputFile, chart);
        QCOMPARE(request.toolkit.platform, platform);
        // The program path stays in front of the toolkit's arguments, where Qt expects argv[0].
        // With no toolkit options the list is that path alone.
        QCOMPARE(request.toolkit.arguments, QStringList{"/usr/bin/zuvalo-stepgen"} + toolkit);
    }

    void takeCommands() {
        QCOMPARE(ParseCommandLine({"zuvalo-stepgen", "--takes"}).action, Action::ListTakes);
        const StartRequest take =
            ParseCommandLine({"zuvalo-stepgen", "--take", "12", "--output", "out/mine"});
        QCOMPARE(take.action, Action::WriteTake);
        QCOMPARE(take.takeNumber, 12L);
        // Unlike the music and chart names, a take's output name is kept as typed, still relative.
        QCOMPARE(take.takeOutput, QStringLiteral("out/mine"));
        const QString help = ParseCommandLine({"zuvalo-stepgen", "--help"}).output;
        QVERIFY2(help.contains("--takes") && help.contains("--take <N>") &&
                     help.contains("--output <FILE>") &&
                     help.contains("~/.local/state/zuvalo-stepgen/takes"),
                 qPrintable(help));
    }

    // With --tempo the music comes first and the chart second, as without an option, and the chart
    // may be left out. The second command line puts the option last to show that its place doesn't
    // matter.
    void tempoCommand() {
        const StartRequest music = ParseCommandLine({"zuvalo-stepgen", "--tempo", "song.mp3"});
        QCOMPARE(music.action, Action::FindTempo);
        QCOMPARE(music.musicFile, here("song.mp3"));
        QCOMPARE(music.outputFile, QString());
        const StartRequest both =
            ParseCommandLine({"zuvalo-stepgen", "/m/song.ogg", "take.zvl", "--tempo"});
        QCOMPARE(both.action, Action::FindTempo);
        QCOMPARE(both.musicFile, QStringLiteral("/m/song.ogg"));
        QCOMPARE(both.outputFile, here("take.zvl"));
        QVERIFY(ParseCommandLine({"zuvalo-stepgen", "--help"}).output.contains("--tempo"));
    }

    // The two files of a conversion go into fields of their own, not into musicFile and
    // outputFile, but relative names are made absolute in the same way.
    void convertCommand() {
        const StartRequest plain =
            ParseCommandLine({"zuvalo-stepgen", "--convert", "in.sm", "/o/out.osu"});
        QCOMPARE(plain.action, Action::Convert);
        QCOMPARE(plain.convertInput, here("in.sm"));
        QCOMPARE(plain.convertOutput, QStringLiteral("/o/out.osu"));
        // Zero means that no --chart was given. It can't be mistaken for a choice, since --chart 0
        // is refused in the table further down.
        QCOMPARE(plain.chartNumber, 0L);
        QCOMPARE(ParseCommandLine({"zuvalo-stepgen", "a.ssc", "b.zvl", "--convert", "--chart=3"})
                     .chartNumber,
                 3L);
        const QString help = ParseCommandLine({"zuvalo-stepgen", "--help"}).output;
        QVERIFY2(help.contains("--convert") && help.contains("--chart <N>"), qPrintable(help));
    }

    void calibrationCommands() {
        QCOMPARE(ParseCommandLine({"zuvalo-stepgen", "--calibrate"}).action, Action::Calibrate);
        QCOMPARE(ParseCommandLine({"zuvalo-stepgen", "--offset"}).action, Action::ShowOffset);
        const StartRequest take = ParseCommandLine(
            {"zuvalo-stepgen", "--take", "2", "--output", "out/mine", "--apply-offset"});
        QCOMPARE(take.action, Action::WriteTake);
        QVERIFY(take.applyOffset);
        // The flag is off unless asked for, so writing a take without --apply-offset is a
        // separate, valid request.
        QVERIFY(!ParseCommandLine({"zuvalo-stepgen", "--take", "2", "--output", "x"}).applyOffset);
        const QString help = ParseCommandLine({"zuvalo-stepgen", "--help"}).output;
        QVERIFY2(help.contains("--calibrate") && help.contains("--offset") &&
                     help.contains("--apply-offset"),
                 qPrintable(help));
    }

    void helpAndVersionText() {
        const QString help = ParseCommandLine({"zuvalo-stepgen", "--help"}).output;
        QVERIFY2(help.startsWith("Usage: zuvalo-stepgen [options] [MUSIC [CHART]]"),
                 qPrintable(help));
        QVERIFY(help.contains("--version") && help.contains("MUSIC") && help.contains("CHART"));
        QVERIFY(help.contains("--edit [CHART [MUSIC]]"));
        // ZUVALO_VERSION is a string literal joined to its neighbours at compile time, so the
        // expected text follows the version being built. The output ends in exactly one newline.
        QCOMPARE(ParseCommandLine({"zuvalo-stepgen", "--version"}).output,
                 QStringLiteral("zuvalo-stepgen " ZUVALO_VERSION "\n"));
    }

    // Each row holds just the error line; refused() adds the hint that follows it. The texts are
    // compared whole, so a reworded message has to be changed here too.
    void refused_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("unknown option")
            << QStringList{"--record"} << "zuvalo-stepgen: Unknown option 'record'.";
        QTest::newRow("take without output")
            << QStringList{"--take", "1"}
            << "zuvalo-stepgen: --take N and --output FILE go together";
        QTest::newRow("output without take") << QStringList{"--output", "x"}
                                             << "zuvalo-stepgen: --take N and --output FILE go "
                                                "together";
        // Take numbers start at 1. Zero and a word that is no number get the same message, with
        // the value quoted as it was typed.
        QTest::newRow("take zero") << QStringList{"--take", "0", "--output", "x"}
                                   << "zuvalo-stepgen: --take wants a take's number from --takes "
                                      "(1, 2, ...), not '0'";
        QTest::newRow("take not a number") << QStringList{"--take=two", "--output", "x"}
                                           << "zuvalo-stepgen: --take wants a take's number from "
                                              "--takes (1, 2, ...), not 'two'";
        QTest::newRow("takes with a file") << QStringList{"--takes", "song.wav"}
                                           << "zuvalo-stepgen: --takes, --take and --output take "
                                              "no MUSIC or CHART";
        // --take and --output are both present, so the rule that they go together is met and the
        // refusal can come just from --takes not being alone.
        QTest::newRow("takes with take") << QStringList{"--takes", "--take", "1", "--output", "x"}
                                         << "zuvalo-stepgen: --takes goes alone, without --take "
                                            "or --output";
        QTest::newRow("tempo without music")
            << QStringList{"--tempo"} << "zuvalo-stepgen: --tempo takes MUSIC and at most a CHART";
        QTest::newRow("tempo with three files")
            << QStringList{"--tempo", "a.wav", "b.zvl", "c"}
            << "zuvalo-stepgen: --tempo takes MUSIC and at most a CHART";
        QTest::newRow("calibrate with a file")
            << QStringList{"--calibrate", "song.wav"} << "zuvalo-stepgen: --calibrate goes alone";
        QTest::newRow("offset with take") << QStringList{"--offset", "--take", "1", "--output", "x"}
                                          << "zuvalo-stepgen: --offset goes alone";
        QTest::newRow("apply offset alone")
            << QStringList{"--apply-offset"}
            << "zuvalo-stepgen: --apply-offset goes with --take N --output FILE";
        // Two rules could speak here, since --apply-offset needs both --take and --output. The
        // missing output is reported, so the check of that pair has to come before the one for
        // --apply-offset.
        QTest::newRow("apply offset without output")
            << QStringList{"--take", "1", "--apply-offset"}
            << "zuvalo-stepgen: --take N and --output FILE go together";
        QTest::newRow("convert with one file")
            << QStringList{"--convert", "a.sm"}
            << "zuvalo-stepgen: --convert takes IN and OUT, and --chart N at most";
        // Both files are there, so it is the extra --edit that is refused, with the same message
        // as a wrong number of files.
        QTest::newRow("convert with edit")
            << QStringList{"--convert", "a.sm", "b.zvl", "--edit"}
            << "zuvalo-stepgen: --convert takes IN and OUT, and --chart N at most";
        QTest::newRow("chart without convert")
            << QStringList{"--chart", "2", "a.sm"}
            << "zuvalo-stepgen: --chart N goes with --convert IN OUT";
        QTest::newRow("chart zero") << QStringList{"--convert", "a.sm", "b.zvl", "--chart", "0"}
                                    << "zuvalo-stepgen: --chart wants a chart's number (1, 2, "
                                       "...), not '0'";
        QTest::newRow("three files") << QStringList{"a.wav", "b.zvl", "c"}
                                     << "zuvalo-stepgen: too many arguments (at most MUSIC and "
                                        "CHART)";
        // The message names the files in the order the mode takes them: CHART before MUSIC with
        // --edit, the other way round without it.
        QTest::newRow("edit with three files")
            << QStringList{"--edit", "a.zvl", "b.wav", "c"}
            << "zuvalo-stepgen: too many arguments (at most CHART and MUSIC)";
    }
    void refused() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, firstLine);
        const StartRequest request = ParseCommandLine(QStringList{"zuvalo-stepgen"} + arguments);
        QCOMPARE(request.action, Action::Refuse);
        // Just the action and the text are checked for a refused line; the other fields are left
        // open.
        QCOMPARE(request.output, firstLine + QStringLiteral("\nTry 'zuvalo-stepgen --help'.\n"));
    }

    // Each environment entry is written NAME=value, and a row's variables are the ones it lists.
    // An expected reason names every display that was tried.
    void missingDisplay_data() {
        QTest::addColumn<QString>("platformOption");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("reason"); // empty: a display is usable
        QTest::newRow("nothing set") << "" << QStringList{}
                                     << "no display to show the windows on (DISPLAY is not set); "
                                        "run it in a desktop session";
        QTest::newRow("X answers") << "" << QStringList{"DISPLAY=:good"} << "";
        QTest::newRow("X does not answer")
            << "" << QStringList{"DISPLAY=:bad"}
            << "no display to show the windows on (cannot connect to X display \":bad\"); run it "
               "in a desktop session";
        QTest::newRow("offscreen asked for")
            << "" << QStringList{"QT_QPA_PLATFORM=offscreen"} << "";
        // The option on the command line beats the variable. If xcb from the variable were used,
        // the row would fail, as DISPLAY is not set.
        QTest::newRow("platform option wins")
            << "offscreen" << QStringList{"QT_QPA_PLATFORM=xcb"} << "";
        // What follows the colon is options for the platform plugin and has to be cut off before
        // the name is compared; xcb:nograb needs an X display just as xcb does.
        QTest::newRow("xcb with options, no display")
            << "" << QStringList{"QT_QPA_PLATFORM=xcb:nograb"}
            << "no display to show the windows on (DISPLAY is not set); run it in a desktop "
               "session";
        // Platforms in a list are alternatives, so one usable entry is enough: nothing here points
        // to a Wayland display, but xcb finds :good.
        QTest::newRow("list: the second answers")
            << "" << QStringList{"QT_QPA_PLATFORM=wayland;xcb", "DISPLAY=:good"} << "";
        // In a Wayland session both kinds of display are tried, and when both fail their reasons
        // are joined with a semicolon, Wayland first.
        QTest::newRow("wayland session without its socket")
            << "" << QStringList{"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=none-here"}
            << "no display to show the windows on (no Wayland display; DISPLAY is not set); run "
               "it in a desktop session";
    }
    void missingDisplay() {
        QFETCH(QString, platformOption);
        QFETCH(QStringList, environment);
        QFETCH(QString, reason);
        QProcessEnvironment env(QProcessEnvironment::InheritFromParent);
        env.clear();
        for (const QString& entry : environment) {
            // The name is the part before the first equals sign and the value is all the rest, so
            // a value may hold further equals signs. DISPLAY=:good gives DISPLAY and :good.
            env.insert(entry.section('=', 0, 0), entry.section('=', 1));
        }
        ToolkitOptions options;
        options.platform = platformOption;
        // Takes the place of the connection test, so the result doesn't depend on an X server
        // running on the machine: :good answers and any other name fails.
        const auto fakeX = [](const QString& display) {
            return display == ":good";
        };
        QCOMPARE(MissingDisplay(options, env, fakeX), reason);
    }

    // WAYLAND_DISPLAY is left unset, so the socket has to be looked for under the usual name
    // wayland-0 in the runtime directory. The directory is deleted when runtime goes out of scope,
    // so it must live until the check is done.
    void waylandSocketFound() {
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        QFile socket(runtime.filePath("wayland-0"));
        // Opening for writing is what creates the file. It is an ordinary file and not a socket,
        // so the check may look for its presence but can't require a connection to it.
        QVERIFY(socket.open(QIODevice::WriteOnly));
        QProcessEnvironment env;
        env.insert("XDG_SESSION_TYPE", "wayland");
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        // X never answers here, so an empty reason can come just from the Wayland file.
        const auto noX = [](const QString&) {
            return false;
        };
        QCOMPARE(MissingDisplay({}, env, noX), QString());
    }

    // Calls the real function with a display number no server is expected to use; it has to return
    // false and not end the program.
    void theRealConnectionTestRefusesADisplayThatIsNotThere() { QVERIFY(!CanConnectToX(":65000")); }
};

// This main creates no application object, so no platform plugin is loaded and the tests
// themselves need no display.
QTEST_APPLESS_MAIN(CommandLineTest)
#include "CommandLineTest.moc"
