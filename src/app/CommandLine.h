#pragma once

#include <QString>
#include <QStringList>

namespace zuvalo::app {

// The toolkit's own options found on the command line (-platform NAME, -display NAME, -style
// NAME, -reverse, ...). Only these reach the application object, so that no file name is ever
// read as one of its options; the start-up itself needs to know the platform and display.
struct ToolkitOptions {
    QString platform;      // -platform, or empty
    QString display;       // -display, or empty
    QStringList arguments; // the program's name, then each option with its value
};

// What the command line asks the program to do.
struct StartRequest {
    enum class Action {
        Run,         // start the windows, with the files below filled in when given
        Edit,        // start the chart editor alone, on the chart and music below when given
        ShowHelp,    // print `output` on standard output and end (0)
        ShowVersion, // likewise
        Refuse,      // print `output` on standard error and end (2)
        ListTakes,   // --takes: print the kept takes and end
        WriteTake,   // --take N --output FILE: write take N as a step file and end
        FindTempo,   // --tempo MUSIC [CHART]: print the tempo map found and end
        Calibrate,   // --calibrate: the calibration window alone
        ShowOffset,  // --offset: print the kept offset and end
        Convert,     // --convert IN OUT [--chart N]: write the chart in another format and end
    };
    Action action = Action::Run;
    QString output;
    QString musicFile;        // MUSIC as an absolute path, or empty
    QString outputFile;       // CHART as an absolute path, or empty
    long takeNumber = 0;      // --take: 1 is the newest take
    QString takeOutput;       // --output: the step file's name, ".zvl" still to be appended
    bool applyOffset = false; // --apply-offset: the kept offset taken off the take written
    QString convertInput;     // --convert: IN and OUT as absolute paths
    QString convertOutput;
    long chartNumber = 0; // --chart: 1 is a file's first six-lane chart; 0 when not given
    ToolkitOptions toolkit;
};

// Reads the command line: `arguments` as the program received them, the program's name first.
// Paths are made absolute against the current folder. Needs no application object.
StartRequest ParseCommandLine(const QStringList& arguments);

// The program's arguments as text, decoded from the local 8-bit encoding.
QStringList ArgumentList(int argc, const char* const* argv);

} // namespace zuvalo::app
