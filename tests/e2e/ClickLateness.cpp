// The end-to-end calibration test's ear: records the default sink's monitor from when it says
// "ready RATE" until it reads "end" on its standard input, after the key instants (ms on the
// monotonic clock, one a line). Then prints the capture frames where clicks began ("onsets F1
// F2 ..."), and a line for each key: how late it came after the click nearest it as the sink
// played them (ms, "nan" where unknown). Exit 77 when there is no sound server.
#include "sink/ClickLateness.h"

#include <chrono>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

int main() {
    using namespace zuvalo::bench;
    MonitorCapture capture;
    capture.keepLeftChannel();
    if (!capture.connect() || !capture.start()) {
        return 77;
    }
    std::cout << "ready " << capture.rate() << std::endl;
    std::vector<std::chrono::steady_clock::time_point> keys;
    std::string line;
    while (std::getline(std::cin, line) && line != "end") {
        const double ms = std::stod(line);
        keys.emplace_back(std::chrono::nanoseconds(std::llround(ms * 1e6)));
    }
    capture.stop();
    const std::vector<std::int64_t> onsets = ClickOnsets(capture.leftChannel(), capture.rate() / 10);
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
