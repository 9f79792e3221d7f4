// The end-to-end calibration test's ear: records the default sink's monitor from when it says
// "ready RATE" until it reads "end" on its standard input, after the key instants (ms on the
// monotonic clock, one a line). Once the first click comes it says roughly when the sink played
// it, to aim the keys by ("first MS", the monotonic clock, from the sink's clock as last read). At
// the end it prints the capture frames where clicks began ("onsets F1 F2 ..."), and a line for each
// key: how late it came after the click nearest it as the sink played them (ms, "nan" where
// unknown). Exit 77 when there is no sound server.
//
// Usage: click_lateness [LEVEL]. A click begins at its first sample louder than LEVEL (default
// 1000); a slowed click track, whose clicks the time stretcher smears ahead, is read at a third
// of its clicks' peak, where the player puts what is heard of a beat.
#include "sink/ClickLateness.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    using namespace zuvalo::bench;
    const int level = argc > 1 ? std::atoi(argv[1]) : 1000;
    if (level <= 0) {
        std::cerr << "click_lateness: the level must be a positive sample value\n";
        return 2;
    }
    MonitorCapture capture;
    capture.keepLeftChannel();
    if (!capture.connect() || !capture.start()) {
        return 77;
    }
    std::cout << "ready " << capture.rate() << std::endl;
    const int rate = capture.rate();
    // The capture starts in silence: its first loud sample is the first click.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::size_t scanned = 0;
    bool heard = false;
    while (!heard && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        capture.peekCapture([&](const std::vector<std::int16_t>& left,
                                const std::vector<MonitorCapture::ClockSample>& clock) {
            for (; scanned < left.size() && !heard; ++scanned) {
                heard = std::abs(int{left[scanned]}) > 1000;
            }
            if (heard) {
                // Where the sink's clock stood last, else when the samples arrived.
                const auto onset = static_cast<double>(scanned - 1);
                const auto since = [rate](double frames) {
                    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(frames / rate));
                };
                const auto played = clock.empty()
                                        ? std::chrono::steady_clock::now() -
                                              since(static_cast<double>(left.size()) - onset)
                                        : clock.back().t - since(clock.back().captureFrame - onset);
                std::cout
                    << "first "
                    << std::chrono::duration<double, std::milli>(played.time_since_epoch()).count()
                    << std::endl;
            }
        });
    }
    if (!heard) {
        std::cout << "first none" << std::endl;
    }
    std::vector<std::chrono::steady_clock::time_point> keys;
    std::string line;
    while (std::getline(std::cin, line) && line != "end") {
        const double ms = std::stod(line);
        keys.emplace_back(std::chrono::nanoseconds(std::llround(ms * 1e6)));
    }
    capture.stop();
    const std::vector<std::int64_t> onsets =
        ClickOnsets(capture.leftChannel(), capture.rate() / 10, level);
    std::cout << "onsets";
    for (const std::int64_t onset : onsets) {
        std::cout << " " << onset;
    }
    std::cout << "\n";
    for (const double late : KeyLateness(capture, onsets, keys)) {
        std::cout << late << "\n";
    }
    return 0;
}
