// The program: reads its command line, makes sure there is a display, then shows the two windows
// (or, with --edit, the chart editor; with --calibrate, the calibration window) and runs the
// event loop until the recorder (that window) is closed.
#include "analysis/OnsetCache.h"
#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/ConvertCommand.h"
#include "app/DisplayCheck.h"
#include "app/Project1.h"
#include "app/StartUp.h"
#include "app/TakeCommands.h"
#include "app/TempoCommand.h"
#include "base/ProgramInfo.h"

#include "gui/base/Dialogs.h"
#include "gui/calibration/CalibrationWindow.h"
#include "gui/editor/ChartEditorWindow.h"
#include "gui/recorder/TForm1.h"
#include "journal/TakeFolder.h"
#include "journal/TakeJournal.h"
#include "media/CreateMediaPlayer.h"
#include "media/Waveform.h"
#include "play/PlayLog.h"
#include "settings/SettingsStore.h"

#include <QByteArrayList>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Locals are destroyed in reverse order. The journal, dialogs, onset cache and settings store are
// made before the windows because the windows, or the callbacks given to them, refer to these
// objects until they are gone.
int main(int argc, char** argv) {
    using namespace zuvalo;
    using namespace zuvalo::app;

    const StartRequest request = ParseCommandLine(ArgumentList(argc, argv));
    const std::string takesFolder =
        journal::TakesFolder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
    const std::string playsFolder =
        play::PlaysFolder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
    // Actions that need no window return from inside this switch, before the application object is
    // made, so they also work without a display. The last three only leave the switch and go on to
    // the set-up below.
    switch (request.action) {
    case StartRequest::Action::ShowHelp:
    case StartRequest::Action::ShowVersion:
        std::fputs(request.output.toLocal8Bit().constData(), stdout);
        return 0;
    case StartRequest::Action::Refuse:
        std::fputs(request.output.toLocal8Bit().constData(), stderr);
        // 2 tells a refused command line apart from a command that ran and failed, which gives 1.
        return 2;
    case StartRequest::Action::ListTakes:
        return ListTakesCommand(takesFolder, stdout, stderr);
    case StartRequest::Action::WriteTake:
        if (request.applyOffset) {
            // The temporary settings store lasts until this whole return expression is done, long
            // enough for its offset to be read and passed on.
            return WriteTakeWithOffsetCommand(
                takesFolder, request.takeNumber,
                QFile::encodeName(request.takeOutput).toStdString(),
                settings::SettingsStore(settings::DefaultSettingsPath()).offsetMs(), stdout,
                stderr);
        }
        return WriteTakeCommand(takesFolder, request.takeNumber,
                                QFile::encodeName(request.takeOutput).toStdString(), stdout,
                                stderr);
    case StartRequest::Action::FindTempo:
        // A chart that was not named stays an empty string through the encoding, which
        // TempoCommand takes as no chart.
        return TempoCommand(QFile::encodeName(request.musicFile).toStdString(),
                            QFile::encodeName(request.outputFile).toStdString(), stdout, stderr);
    case StartRequest::Action::Convert:
        return ConvertCommand(QFile::encodeName(request.convertInput).toStdString(),
                              QFile::encodeName(request.convertOutput).toStdString(),
                              request.chartNumber, stdout, stderr);
    case StartRequest::Action::ShowOffset:
        return ShowOffsetCommand(
            settings::SettingsStore(settings::DefaultSettingsPath()).offsetMs(), stdout);
    case StartRequest::Action::Run:
    case StartRequest::Action::Edit:
    case StartRequest::Action::Calibrate:
        break;
    }
    // Asked before the application object is built, because Qt ends the process itself when it
    // cannot start on a display, and the message below would never be printed.
    const QString missing =
        MissingDisplay(request.toolkit, QProcessEnvironment::systemEnvironment());
    if (!missing.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", kProgramName, missing.toLocal8Bit().constData());
        return 1;
    }

    // The application object sees only the toolkit's options, never a file name.
    QByteArrayList storage;
    for (const QString& argument : request.toolkit.arguments) {
        storage << argument.toLocal8Bit();
    }
    // These pointers lead into the byte arrays in `storage`. Qt needs the argument count and the
    // arguments to stay valid for as long as the application object lives, so all three variables
    // are declared before it and left alone afterwards.
    std::vector<char*> toolkitArgv;
    for (QByteArray& argument : storage) {
        toolkitArgv.push_back(argument.data());
    }
    // The closing null follows the convention for argv and is not counted: three options give a
    // count of 3 and four pointers.
    toolkitArgv.push_back(nullptr);
    int toolkitArgc = static_cast<int>(storage.size());

    Application application(toolkitArgc, toolkitArgv.data());
    // Comes after the application object, which it configures, and before the first window.
    ConfigureApplication();

    // Every take is kept as it is captured; the file dialogs that open files offer its folder.
    journal::TakeWriter::Options journalOptions;
    journalOptions.folder = takesFolder;
    journalOptions.wallClock = [] {
        return std::chrono::system_clock::now();
    };
    journalOptions.report = [](const std::string& message) {
        std::fprintf(stderr, "%s: %s\n", kProgramName, message.c_str());
    };
    journal::TakeJournal takeJournal(std::move(journalOptions));
    QStringList places;
    // Without a known folder, or when it cannot be made, `places` stays empty and the program
    // still starts.
    if (!takesFolder.empty() && journal::MakeTakesFolder(takesFolder) == 0) {
        places << QFile::decodeName(QByteArray::fromStdString(takesFolder));
    }

    gui::QtDialogs dialogs(places);
    const auto waveforms = [](const std::string& path, const std::atomic<bool>& cancel) {
        return ComputeWaveform(path, 1, cancel);
    };
    // Each music file's onsets are found once, on the editor's worker, and kept for the run.
    analysis::OnsetCache onsetCache;
    // Holds the cache by reference, so the cache must outlive whoever keeps this callback. A null
    // result from the cache becomes an empty list, and only the onset times are passed on.
    const auto onsets = [&onsetCache](const std::string& path, const std::atomic<bool>& cancel) {
        std::vector<double> ms;
        if (const auto music = onsetCache.onsets(path, &cancel)) {
            for (const analysis::Onset& onset : music->onsets) {
                ms.push_back(onset.ms);
            }
        }
        return ms;
    };
    // The chart editor's state, its file dialogs' folders, the recent charts and the offset.
    settings::SettingsStore settingsStore(settings::DefaultSettingsPath());
    // Calibration returns here, before the chart editor or the recorder is made. The window gets
    // the offset kept so far, and hands a new one to the store through the callback, whose result
    // tells it how the saving went.
    if (request.action == StartRequest::Action::Calibrate) {
        gui::CalibrationWindow window(
            CreateMediaPlayer(),
            [&settingsStore](double offsetMs) { return settingsStore.setOffsetMs(offsetMs); },
            settingsStore.offsetMs());
        window.show();
        return QApplication::exec();
    }
    // The tempo search reads the same cache: a music file is analysed once for both.
    const auto tempi = [&onsetCache](const std::string& path, const std::atomic<bool>& cancel) {
        const auto music = onsetCache.onsets(path, &cancel);
        return music ? MusicTempoCandidates(analysis::FindTempo(music->onsets, music->durationMs))
                     : std::vector<std::vector<tempo::TempoSegment>>{};
    };
    if (request.action == StartRequest::Action::Edit) {
        gui::ChartEditorWindow editor(CreateMediaPlayer(), dialogs);
        // The sources, folders and settings are set before openFiles, so they are in place when
        // the first chart and music arrive.
        editor.setWaveformSource(waveforms);
        editor.setOnsetSource(onsets);
        editor.setTakesFolder(takesFolder);
        editor.setPlaysFolder(playsFolder);
        editor.setSettings(settingsStore);
        editor.setCalibrationPlayer([] { return CreateMediaPlayer(); });
        editor.setTempoSource(tempi);
        // In this mode `outputFile` names the chart to edit. The chart goes first and the music
        // second, the reverse of setStartFiles below.
        editor.openFiles(request.outputFile, request.musicFile);
        editor.show();
        return QApplication::exec();
    }
    // Project1 takes a factory, not a finished player, so it can make a player whenever one is
    // needed.
    Project1 project(dialogs, [] { return CreateMediaPlayer(); });
    // Connected before the window is shown, so the journal is in place before the user can start a
    // take.
    project.Form1().recorder().setTakeLog(&takeJournal);
    project.setTakesFolder(takesFolder);
    project.setPlaysFolder(playsFolder);
    project.setWaveformSource(waveforms);
    project.setOnsetSource(onsets);
    project.setSettings(&settingsStore);
    project.setTempoSource(tempi);
    project.setStartFiles(request.musicFile, request.outputFile);
    project.show();
    return QApplication::exec();
}
