/*
 * Turns the program's arguments into one StartRequest, without printing or ending the program
 * itself. WithoutToolkitOptions first sorts the list into the toolkit's options and the rest, and
 * only the rest goes to the option parser. ParseCommandLine then tests the modes in a fixed order:
 * help, version, --convert, --calibrate or --offset, the takes, --tempo, --edit, and last the
 * plain recorder start. The first mode that fits returns, so an option of a later mode is noticed
 * only if the earlier one tests for it. Bad input comes back as the action Refuse with its message
 * in output.
 */
#include "app/CommandLine.h"

#include "base/ProgramInfo.h"
#include "editor/ChartEditor.h"
#include "editor/CommandKeys.h"

#include <QCommandLineParser>
#include <QDir>

#include <algorithm>
#include <array>

namespace zuvalo::app {
namespace {

using editor::KeyOf;

// A key of the editor's key table as --help names it.
QString Key(std::string_view key) {
    return QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size()));
}

// The toolkit's options, as the application object reads them (with one dash or two). Those
// that take a value take the next argument, or one given after '='.
constexpr std::array<const char*, 12> kToolkitOptionsWithValue{
    "platform",        "platformpluginpath",
    "platformtheme",   "plugin",
    "qwindowgeometry", "qwindowicon",
    "qwindowtitle",    "display",
    "geometry",        "style",
    "stylesheet",      "session"};
constexpr std::array<const char*, 6> kToolkitFlags{"reverse", "widgetcount", "nograb",
                                                   "dograb",  "sync",        "qmljsdebugger"};

// Splits "--name=value" or "-name" into the option's name and its value (when given after '=').
bool SplitToolkitOption(const QString& argument, QString& name, QString& value, bool& hasValue) {
    // A bare "--" is not an option but the end of them. A lone "-" passes, with an empty name that
    // stands in neither table, so the caller returns it among the rest.
    if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("--")) {
        return false;
    }
    // "--platform=xcb" and "-platform=xcb" both give the body "platform=xcb", then the name
    // "platform" and the value "xcb".
    QString body = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    // Only the first '=' divides, so a value may hold more of them. hasValue tells "-style=", an
    // empty value given, from "-style", whose value is the next argument.
    const qsizetype equals = body.indexOf(QLatin1Char('='));
    hasValue = equals >= 0;
    name = hasValue ? body.left(equals) : body;
    value = hasValue ? body.mid(equals + 1) : QString();
    return true;
}

// Takes the toolkit's options out of `arguments` into `found`; everything else is returned.
QStringList WithoutToolkitOptions(const QStringList& arguments, ToolkitOptions& found) {
    QStringList rest;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--")) {
            // The "--" itself is kept, since the parser must also see it to read what follows as
            // file names.
            rest += arguments.mid(i); // after "--" everything is a file name
            break;
        }
        QString name;
        QString value;
        bool hasValue = false;
        // The program's name goes into both lists, as the parser and the application object each
        // take their first entry for it.
        if (i == 0) {
            rest << argument;
            found.arguments << argument;
            continue;
        }
        if (!SplitToolkitOption(argument, name, value, hasValue)) {
            rest << argument;
            continue;
        }
        const auto is = [&name](const char* option) {
            return name == QLatin1String(option);
        };
        if (std::any_of(kToolkitFlags.begin(), kToolkitFlags.end(), is)) {
            found.arguments << argument;
            continue;
        }
        if (!std::any_of(kToolkitOptionsWithValue.begin(), kToolkitOptionsWithValue.end(), is)) {
            rest << argument;
            continue;
        }
        found.arguments << argument;
        // The next argument is taken whatever it looks like, and ++i keeps it from being read
        // again: "-platform xcb song.ogg" leaves only song.ogg. As the last argument, the option
        // is passed on without a value.
        if (!hasValue && i + 1 < arguments.size()) {
            value = arguments[++i];
            found.arguments << value;
        }
        if (name == QLatin1String("platform")) {
            found.platform = value;
        } else if (name == QLatin1String("display")) {
            found.display = value;
        }
    }
    return rest;
}

// An empty path means the argument was not given and must stay empty; made absolute it would turn
// into the current folder.
QString Absolute(const QString& path) {
    return path.isEmpty() ? path : QDir::current().absoluteFilePath(path);
}

} // namespace

QStringList ArgumentList(int argc, const char* const* argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

StartRequest ParseCommandLine(const QStringList& arguments) {
    StartRequest request;
    // The toolkit's options are taken out first because the parser would refuse them as unknown.
    // request.toolkit is filled even when the request ends as Refuse.
    const QStringList own = WithoutToolkitOptions(arguments, request.toolkit);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Records step charts for Zuvalo against a song, and previews them.\n"
        "MUSIC fills Music File and CHART fills Output File; both may be left out.\n"
        "With --edit [CHART [MUSIC]] the chart editor opens instead, on CHART (a new chart\n"
        "of that name when there is no such file) and MUSIC. --calibrate measures how late\n"
        "you press, once; --apply-offset takes that off a take."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption takes(
        QStringLiteral("takes"),
        QStringLiteral("List the takes kept in the takes folder, newest first: start time, steps, "
                       "how each ended, its music file and where it was saved. Every recording "
                       "is kept there as it is captured, in $XDG_STATE_HOME/zuvalo-stepgen/takes "
                       "(~/.local/state/zuvalo-stepgen/takes by default); the newest 200 stay."));
    const QCommandLineOption take(
        QStringLiteral("take"),
        QStringLiteral("Write take N of the listing (1 is the newest) as a step file; needs "
                       "--output."),
        QStringLiteral("N"));
    const QCommandLineOption output(
        QStringLiteral("output"),
        QStringLiteral("The step file --take writes: FILE with \".zvl\" appended, as the "
                       "recorder's picker does, replaced if it exists."),
        QStringLiteral("FILE"));
    const QCommandLineOption applyOffset(
        QStringLiteral("apply-offset"),
        QStringLiteral("With --take N --output FILE: write the take with your calibrated offset "
                       "taken off every note (23 ms late: each note 23 ms earlier)."));
    const QCommandLineOption calibrate(
        QStringLiteral("calibrate"),
        QStringLiteral("Open the calibration window: Space plays clicks, press Space or a lane "
                       "key with each; Enter keeps the offset it finds, Escape keeps the one "
                       "you had."));
    const QCommandLineOption offset(
        QStringLiteral("offset"),
        QStringLiteral("Print the calibrated offset kept, in whole ms (23: you press 23 ms "
                       "late, -8: 8 ms early), or \"none\"."));
    parser.addOption(takes);
    parser.addOption(take);
    parser.addOption(output);
    parser.addOption(applyOffset);
    parser.addOption(calibrate);
    parser.addOption(offset);
    // The first arg() call fills the nine lowest markers, %1 to %9, and the second the nine left,
    // %10 to %18, so the arguments must keep the order of the numbers: %6 is kNudgeMs and %18 the
    // key of help.shortcuts. Keys and nudge steps are looked up in the editor's code, so the help
    // follows a change there.
    const QCommandLineOption edit(
        QStringLiteral("edit"),
        QStringLiteral("Open the chart editor: --edit [CHART [MUSIC]]. Keys: %1 plays, %2/%3 go "
                       "from note to note, %4/%5 nudge by %6 ms (%7/%8: %9 ms), %10/%11 change "
                       "lanes, %12, %13/%14, %15 saves, %16 ticks, %17 plays the chart as the "
                       "game will, lane keys add notes while playing; %18 lists every key.")
            .arg(Key(KeyOf("play.playPause")), Key(KeyOf("edit.selectNext")),
                 Key(KeyOf("edit.selectPrevious")), Key(KeyOf("edit.nudgeEarlier")),
                 Key(KeyOf("edit.nudgeLater")), QString::number(editor::kNudgeMs),
                 Key(KeyOf("edit.nudgeEarlier10")), Key(KeyOf("edit.nudgeLater10")),
                 QString::number(editor::kBigNudgeMs))
            .arg(Key(KeyOf("edit.laneLeft")), Key(KeyOf("edit.laneRight")),
                 Key(KeyOf("edit.delete")), Key(KeyOf("edit.undo")), Key(KeyOf("edit.redo")),
                 Key(KeyOf("file.save")), Key(KeyOf("view.ticks")), Key(KeyOf("play.testPlay")),
                 Key(KeyOf("help.shortcuts"))));
    parser.addOption(edit);
    const QCommandLineOption tempo(
        QStringLiteral("tempo"),
        QStringLiteral("Find the tempo map of the music: --tempo MUSIC [CHART] (with the chart's "
                       "notes when given). Prints it as a .tempo file does, one segment a line: "
                       "first beat (ms), BPM, beats per bar."));
    parser.addOption(tempo);
    const QCommandLineOption convert(
        QStringLiteral("convert"),
        QStringLiteral("Write a chart in another format: --convert IN OUT, between any two of "
                       ".zvl, .sm, .ssc, .osu and .qua (by their endings; a .tempo beside a .zvl "
                       "travels with it). What moved to fit OUT is said on standard error; on "
                       "failure nothing is written."));
    parser.addOption(convert);
    const QCommandLineOption chart(
        QStringLiteral("chart"),
        QStringLiteral("With --convert: the N-th six-lane chart of a file that holds several "
                       "(without it such a file lists them)."),
        QStringLiteral("N"));
    parser.addOption(chart);
    // The two syntax texts are joined by a space in the usage line, so the odd brackets close up
    // as [MUSIC [CHART]]. They serve the help alone: the parser does not count the files, the
    // modes below do.
    parser.addPositionalArgument(
        QStringLiteral("MUSIC"),
        QStringLiteral("The song to record to (wav, mp3, ogg, mid, midi)."),
        QStringLiteral("[MUSIC"));
    parser.addPositionalArgument(QStringLiteral("CHART"),
                                 QStringLiteral("The step file to save the chart in."),
                                 QStringLiteral("[CHART]]"));

    const QString name = QString::fromLatin1(kProgramName);
    // Turns the request into a refusal and returns a copy of it as the result: the reason on the
    // first line, then a hint at --help. Fields filled before, such as the toolkit's options, stay
    // as they are.
    const auto refuse = [&](const QString& why) {
        request.action = StartRequest::Action::Refuse;
        request.output = name + QStringLiteral(": ") + why + QLatin1Char('\n') +
                         QStringLiteral("Try '%1 --help'.\n").arg(name);
        return request;
    };
    // parse(), unlike process(), neither prints nor ends the program, so an unknown option or a
    // missing value becomes a refusal. As this comes first, --help beside an unknown option is
    // refused too.
    if (!parser.parse(own)) {
        return refuse(parser.errorText());
    }
    // With parse() the help and version options do nothing by themselves and have to be tested.
    // Standing before the checks on combinations, --help answers even next to options that would
    // be refused together.
    if (parser.isSet(help)) {
        request.action = StartRequest::Action::ShowHelp;
        // Without an application object the parser cannot know the program's name.
        request.output = parser.helpText().replace(QStringLiteral("<executable_name>"), name);
        return request;
    }
    if (parser.isSet(version)) {
        request.action = StartRequest::Action::ShowVersion;
        request.output =
            name + QLatin1Char(' ') + QString::fromLatin1(kProgramVersion) + QLatin1Char('\n');
        return request;
    }
    const QStringList files = parser.positionalArguments();
    // Checked before the modes, as only --convert reads the number; without this test it would be
    // dropped silently.
    if (parser.isSet(chart) && !parser.isSet(convert)) {
        return refuse(QStringLiteral("--chart N goes with --convert IN OUT"));
    }
    if (parser.isSet(convert)) {
        // This branch returns before the other modes are looked at, so it has to rule them out
        // itself. A new mode option must be added here and to the similar list for --calibrate and
        // --offset.
        const bool others = parser.isSet(takes) || parser.isSet(take) || parser.isSet(output) ||
                            parser.isSet(applyOffset) || parser.isSet(edit) ||
                            parser.isSet(tempo) || parser.isSet(calibrate) || parser.isSet(offset);
        if (others || files.size() != 2) {
            return refuse(QStringLiteral("--convert takes IN and OUT, and --chart N at most"));
        }
        if (parser.isSet(chart)) {
            bool number = false;
            // toLong clears the flag for text that is no whole number or does not fit a long. 0 is
            // refused too, since chartNumber 0 stands for "not given": "--chart 2" gives 2, while
            // "--chart 0" and "--chart two" are refused.
            request.chartNumber = parser.value(chart).toLong(&number);
            if (!number || request.chartNumber < 1) {
                return refuse(QStringLiteral("--chart wants a chart's number (1, 2, ...), not '%1'")
                                  .arg(parser.value(chart)));
            }
        }
        request.action = StartRequest::Action::Convert;
        request.convertInput = Absolute(files[0]);
        request.convertOutput = Absolute(files[1]);
        return request;
    }
    if (parser.isSet(calibrate) || parser.isSet(offset)) {
        const QString which =
            parser.isSet(calibrate) ? QStringLiteral("--calibrate") : QStringLiteral("--offset");
        const bool others = parser.isSet(takes) || parser.isSet(take) || parser.isSet(output) ||
                            parser.isSet(applyOffset) || parser.isSet(edit) ||
                            parser.isSet(tempo) ||
                            (parser.isSet(calibrate) && parser.isSet(offset));
        if (!files.isEmpty() || others) {
            return refuse(QStringLiteral("%1 goes alone").arg(which));
        }
        request.action = parser.isSet(calibrate) ? StartRequest::Action::Calibrate
                                                 : StartRequest::Action::ShowOffset;
        return request;
    }
    // Tested ahead of the takes branch, so --apply-offset with only --output is told what it
    // lacks.
    if (parser.isSet(applyOffset) && !parser.isSet(take)) {
        return refuse(QStringLiteral("--apply-offset goes with --take N --output FILE"));
    }
    // --output alone also enters here, to be refused below instead of being ignored.
    if (parser.isSet(takes) || parser.isSet(take) || parser.isSet(output)) {
        if (!files.isEmpty()) {
            return refuse(QStringLiteral("--takes, --take and --output take no MUSIC or CHART"));
        }
        if (parser.isSet(takes)) {
            if (parser.isSet(take) || parser.isSet(output) || parser.isSet(applyOffset)) {
                return refuse(QStringLiteral("--takes goes alone, without --take or --output"));
            }
            request.action = StartRequest::Action::ListTakes;
            return request;
        }
        if (!parser.isSet(take) || !parser.isSet(output) || parser.value(output).isEmpty()) {
            return refuse(QStringLiteral("--take N and --output FILE go together"));
        }
        bool number = false;
        request.takeNumber = parser.value(take).toLong(&number);
        if (!number || request.takeNumber < 1) {
            return refuse(QStringLiteral("--take wants a take's number from --takes (1, 2, ...), "
                                         "not '%1'")
                              .arg(parser.value(take)));
        }
        request.action = StartRequest::Action::WriteTake;
        request.takeOutput = parser.value(output);
        request.applyOffset = parser.isSet(applyOffset);
        return request;
    }
    if (parser.isSet(tempo)) {
        if (parser.isSet(edit) || files.isEmpty() || files.size() > 2) {
            return refuse(QStringLiteral("--tempo takes MUSIC and at most a CHART"));
        }
        request.action = StartRequest::Action::FindTempo;
        request.musicFile = Absolute(files.value(0));
        // value(1) gives an empty string when there is no second file, where files[1] would be out
        // of range, and Absolute leaves it empty.
        request.outputFile = Absolute(files.value(1));
        return request;
    }
    if (parser.isSet(edit)) {
        if (files.size() > 2) {
            return refuse(QStringLiteral("too many arguments (at most CHART and MUSIC)"));
        }
        request.action = StartRequest::Action::Edit;
        // The order is CHART then MUSIC here, the reverse of the recorder's: "--edit a.zvl b.ogg"
        // puts a.zvl in outputFile and b.ogg in musicFile.
        request.outputFile = Absolute(files.value(0));
        request.musicFile = Absolute(files.value(1));
        return request;
    }
    if (files.size() > 2) {
        return refuse(QStringLiteral("too many arguments (at most MUSIC and CHART)"));
    }
    // The action is still Run here: "song.ogg new.zvl" fills both fields, "song.ogg" the music
    // alone, and no file leaves both empty.
    request.musicFile = Absolute(files.value(0));
    request.outputFile = Absolute(files.value(1));
    return request;
}

} // namespace zuvalo::app
