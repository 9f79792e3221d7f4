// A long recording in the real recorder window with the take journal writing: ten lane key
// presses a second, sent through the X server's test extension, for 30 minutes (or
// ZUVALO_SOAK_MINUTES) of a 30-minute song, but only while the song has at least a second left
// (the end of the song ends the recording, and a key sent after it would be lost to that race,
// not to the program); every press sent is a step and a note that is never removed. Figures:
// - soak.record_30min.rss_growth_mb: resident memory at the end less at the capture's start,
//   beside soak.record_30min.sprites_mb, the heap the same number of notes takes by itself;
// - soak.record_30min.key_to_step_error_p99_ms.last_minute (and .first_minute): how far a
//   recorded step time lies outside the song's positions read around its key's send.
#include "SoakSupport.h"

#include "app/Project1.h"
#include "gui/base/Dialogs.h"
#include "gui/controls/TFlatEdit.h"
#include "gui/recorder/TForm1.h"
#include "journal/TakeFolder.h"
#include "journal/TakeJournal.h"
#include "media/BenchSupport.h"
#include "media/CreateMediaPlayer.h"
#include "recorder/XKeySender.h"

#include <QApplication>
#include <QTimer>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <thread>

using namespace zuvalo;
using namespace zuvalo::bench;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    Figures figures("bench_soak_record");
    const double minutes = soak::SoakMinutes();
    const int presses = static_cast<int>(minutes * 600);
    constexpr int kPerMinute = 600;
    constexpr std::int32_t kSongLeftMs = 1000; // no key is sent with less of the song left

    std::string state = (std::filesystem::temp_directory_path() / "zuvalo-soak-XXXXXX").string();
    if (::mkdtemp(state.data()) == nullptr) {
        return 1;
    }
    journal::TakeWriter::Options options;
    options.folder = journal::TakesFolder(state.c_str(), nullptr);
    options.wallClock = [] {
        return std::chrono::system_clock::now();
    };
    options.report = [](const std::string& message) {
        std::cerr << message << "\n";
    };
    journal::TakeJournal takeJournal(std::move(options));

    gui::QtDialogs dialogs;
    app::Project1 project(dialogs, [] { return CreateMediaPlayer(); });
    gui::TForm1& form = project.Form1();
    form.recorder().setTakeLog(&takeJournal);
    project.show();
    form.activateWindow();
    form.Edit1->setText(QString::fromStdString(FixtureDir() + "/song1800-noxing.mp3"));
    QTimer::singleShot(500, [&] {
        form.Button1Click();
        for (int i = 0; i < 5; ++i) {
            form.Timer2.tick();
        }
    });

    std::vector<SentKey> sent;
    std::atomic<bool> stop{false};
    std::thread sender;
    double rssStart = 0;
    double rssEnd = 0;
    const unsigned long window = form.winId();
    QTimer::singleShot(1500, [&] {
        if (!form.recorder().Recording) {
            std::cerr << "bench_soak_record: the capture did not start\n";
            QApplication::exit(1);
            return;
        }
        rssStart = soak::ResidentMb();
        const std::int32_t lastKeyMs = form.MediaPlayer1->length() - kSongLeftMs;
        sender = std::thread([&, lastKeyMs] {
            const MediaPlayer& player = *form.MediaPlayer1;
            sent = SendLaneKeys(
                window, presses, [&] { return player.position(); }, stop,
                std::chrono::milliseconds(100), {}, lastKeyMs);
            QMetaObject::invokeMethod(&app, [&] {
                rssEnd = soak::ResidentMb();
                QApplication::exit(0);
            });
        });
    });
    QTimer progress;
    QObject::connect(&progress, &QTimer::timeout, [&] {
        std::printf("  %zu steps, %.1f MB resident\n", form.stepList().size(), soak::ResidentMb());
        std::fflush(stdout);
    });
    progress.start(60'000);
    const int status = QApplication::exec();
    stop = true;
    if (sender.joinable()) {
        sender.join();
    }
    if (status != 0) {
        return status;
    }
    // Every key sent in time is a step.
    const StepList& steps = form.stepList();
    std::printf("  sent %zu of %d keys in time, recorded %zu\n", sent.size(), presses,
                steps.size());
    if (steps.size() != sent.size() || sent.size() < 2 * kPerMinute) {
        std::cerr << "bench_soak_record: sent " << sent.size() << " keys in time, recorded "
                  << steps.size() << "\n";
        return 1;
    }
    const auto errorP99 = [&](std::size_t first, std::size_t count) {
        std::vector<double> errors;
        for (std::size_t i = first; i < first + count; ++i) {
            errors.push_back(std::abs(KeyToStepError(sent[i], std::stod(steps[i].substr(2)))));
        }
        return Percentile(errors, 0.99);
    };
    const std::string prefix = "soak.record_30min.";
    figures.set(prefix + "minutes_run", minutes);
    figures.set(prefix + "steps", static_cast<double>(steps.size()));
    figures.set(prefix + "key_to_step_error_p99_ms.first_minute", errorP99(0, kPerMinute));
    figures.set(prefix + "key_to_step_error_p99_ms.last_minute",
                errorP99(steps.size() - kPerMinute, kPerMinute));
    figures.set(prefix + "rss_growth_mb", rssEnd - rssStart);
    figures.set(prefix + "sprites_mb",
                soak::SpritesMb(form.noteWindow(), form.DXSpriteEngine1.Count(),
                                display::RowBelowSurface, false));
    takeJournal.waitHandled();
    figures.write();
    std::error_code ignored;
    std::filesystem::remove_all(state, ignored);
    return 0;
}
