#pragma once

// What the media benchmarks share: polling a position on a fixed schedule, the figures drawn
// from the readings, fixtures and the figure file.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace zuvalo::bench {

using Clock = std::chrono::steady_clock;

inline double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Ends the program with `what` when a benchmark's own check of its work fails.
inline void Require(bool condition, const char* program, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "%s: %s\n", program, what);
        std::exit(1);
    }
}

inline double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The least of three runs of `work`, in ms.
template <typename Work> double BestMs(Work work) {
    double best = std::numeric_limits<double>::infinity();
    for (int run = 0; run < 3; ++run) {
        const auto start = Clock::now();
        work();
        best = std::min(best, SecondsSince(start) * 1000);
    }
    return best;
}

struct Reading {
    double t;     // seconds
    double value; // as the player reports it
};

// Reads `read` every `periodUs` microseconds (on an absolute schedule) for `seconds`, between
// calls to `idle` (an event loop's turn, for players that need one).
inline std::vector<Reading> Poll(
    const std::function<double()>& read, double seconds, Clock::time_point start,
    const std::function<void()>& idle = [] {}, int periodUs = 1000) {
    std::vector<Reading> readings;
    readings.reserve(static_cast<std::size_t>(seconds * 1e6 / periodUs) + 16);
    const auto t0 = Clock::now();
    for (int i = 0;; ++i) {
        const auto due = t0 + std::chrono::microseconds(std::int64_t{periodUs} * i);
        idle();
        std::this_thread::sleep_until(due);
        const auto now = Clock::now();
        if (now - t0 > std::chrono::duration<double>(seconds)) {
            return readings;
        }
        readings.push_back({std::chrono::duration<double>(now - start).count(), read()});
    }
}

struct Line {
    double slope = 0;
    double intercept = 0;
};

inline Line FitLine(const std::vector<Reading>& readings) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    const double t0 = readings.empty() ? 0 : readings.front().t;
    for (const auto& r : readings) {
        const double x = r.t - t0;
        n += 1, sx += x, sy += r.value, sxx += x * x, sxy += x * r.value;
    }
    Line line;
    line.slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    line.intercept = (sy - line.slope * sx) / n - line.slope * t0;
    return line;
}

inline double Percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// Adds each reading's distance from the straight line through them all to `residuals`.
inline void AddResiduals(const std::vector<Reading>& readings, std::vector<double>& residuals) {
    const Line line = FitLine(readings);
    for (const auto& r : readings) {
        residuals.push_back(std::abs(r.value - (line.intercept + line.slope * r.t)));
    }
}

// The 99th percentile of the distance from the straight line through the readings.
inline double ResidualP99(const std::vector<Reading>& readings) {
    std::vector<double> residuals;
    AddResiduals(readings, residuals);
    return Percentile(residuals, 0.99);
}

// The same over a long run, with a line of its own for each `windowSeconds` of it, so the
// device's own slow wander in pace is not counted as the position's unevenness.
inline double ResidualP99InWindows(const std::vector<Reading>& readings, double windowSeconds) {
    std::vector<double> residuals;
    std::vector<Reading> window;
    for (const auto& r : readings) {
        if (!window.empty() && r.t - window.front().t >= windowSeconds) {
            AddResiduals(window, residuals);
            window.clear();
        }
        window.push_back(r);
    }
    if (window.size() > 1) {
        AddResiduals(window, residuals);
    }
    return Percentile(residuals, 0.99);
}

// The longest wall time, in ms, over which consecutive readings held the same value.
inline double MaxStallMs(const std::vector<Reading>& readings) {
    double worst = 0;
    std::size_t first = 0;
    for (std::size_t i = 1; i <= readings.size(); ++i) {
        if (i == readings.size() || readings[i].value != readings[first].value) {
            worst = std::max(worst, (readings[i - 1].t - readings[first].t) * 1000);
            first = i;
        }
    }
    return worst;
}

// Resident memory of this process in MB.
inline double ResidentMb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
    }
    return 0;
}

// Where the fixtures are (made by scripts/media-bench-fixtures.sh).
inline std::string FixtureDir() {
    const char* dir = std::getenv("ZUVALO_MEDIA_BENCH_FIXTURES");
    return dir != nullptr ? dir : ZUVALO_MEDIA_BENCH_FIXTURES;
}

// Collects named figures and writes them as one flat JSON object to
// $ZUVALO_BENCH_DIR/<program>.json (and prints them).
class Figures {
public:
    explicit Figures(std::string program)
        : m_program(std::move(program)) {}

    void set(const std::string& name, double value) {
        m_values[name] = value;
        std::printf("  %-48s %12.4f\n", name.c_str(), value);
        std::fflush(stdout);
    }

    // Keeps the worst (largest) value seen under `name`.
    void worst(const std::string& name, double value) {
        if (!std::isnan(value) && (m_values.count(name) == 0 || value > m_values[name])) {
            m_values[name] = value;
        }
    }

    void write() const {
        const char* dir = std::getenv("ZUVALO_BENCH_DIR");
        const std::string path =
            std::string(dir != nullptr ? dir : ".") + "/" + m_program + ".json";
        std::ofstream out(path);
        out << "{";
        bool first = true;
        for (const auto& [name, value] : m_values) {
            if (std::isnan(value) || std::isinf(value)) {
                continue;
            }
            out << (first ? "" : ",") << "\n  \"" << name << "\": " << value;
            first = false;
        }
        out << "\n}\n";
    }

    const std::map<std::string, double>& values() const { return m_values; }

private:
    std::string m_program;
    std::map<std::string, double> m_values;
};

} // namespace zuvalo::bench
