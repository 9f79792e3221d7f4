#pragma once

#include "display/DXDraw.h"
#include "display/NoteWindow.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace zuvalo::display::bench {

// A lane-like picture: a filled diamond on fuchsia, the shape of an arrow head, so a row holds
// one or two runs like the real lane pictures.
inline Bitmap ArrowPicture(int width, int height, Pixel colour) {
    Bitmap picture(width, height, kFuchsia);
    for (int y = 0; y < height; ++y) {
        // The half width grows from the top and bottom rows towards the middle, and the 2 keeps
        // the tips visible. For a 58 x 55 picture, row 0 gives 2, so x runs from 27 to 30, while
        // row 27 gives 28 + 2 = 30, so x starts at -1 and the bounds check below clips it.
        const int half = std::min(y, height - 1 - y) * width / height + 2;
        for (int x = width / 2 - half; x < width / 2 + half; ++x) {
            if (x >= 0 && x < width) {
                picture.setPixel(x, y, (x + y) % 7 == 0 ? kBlack : colour);
            }
        }
    }
    return picture;
}

inline Bitmap BackgroundPicture(int width, int height) {
    Bitmap picture(width, height, Rgb(8, 15, 25));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Integer division makes tiles of 40 x 30 pixels, and every fifth diagonal of tiles is
            // lighter. In the top row these are x 0 to 39, then 200 to 239.
            if ((x / 40 + y / 30) % 5 == 0) {
                picture.setPixel(x, y, Rgb(20, 30, 60));
            }
        }
    }
    return picture;
}

inline constexpr struct {
    const char* name;
    int width;
    int height;
    int column;
    Pixel colour;
} kLanes[] = {{"il", 58, 55, 20, Rgb(240, 80, 80)},    {"ia", 52, 56, 90, Rgb(80, 200, 240)},
              {"ir", 53, 57, 308, Rgb(240, 200, 60)},  {"iu", 56, 55, 161, Rgb(120, 240, 120)},
              {"id", 56, 55, 232, Rgb(200, 120, 240)}, {"rb", 59, 55, 382, Rgb(250, 250, 250)}};

// One window's display parts on a real TDXDraw widget, wired like the windows.
struct BenchWindow {
    BenchWindow(int width, int height, Bitmap background) {
        DXDraw1.resize(width, height);
        BindNoteWindow(view());
        DXImageList1.Add("Background", background);
        for (const auto& lane : kLanes) {
            DXImageList1.Add(lane.name, ArrowPicture(lane.width, lane.height, lane.colour), true);
        }
        // This callback and the next capture `this`, so the window must stay at one address while
        // they can run; copying or moving it would leave them pointing at the old object.
        DXTimer1.OnTimer = [this](int) {
            FrameTick(view());
        };
        // Stops the timer when the surface is finalized, so ticks do not go on drawing to it.
        DXDraw1.OnFinalize = [this] {
            DXTimer1.SetEnabled(false);
        };
        DXDraw1.initialize();
    }
    NoteWindow view() { return {DXDraw1, DXImageList1, DXSpriteEngine1, DXTimer1, lastSprite}; }

    TDXDraw DXDraw1;
    TDXImageList DXImageList1;
    TDXSpriteEngine DXSpriteEngine1;
    TDXTimer DXTimer1;
    TMySprite* lastSprite = nullptr;
};

inline double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Takes its own copy to sort, leaving the caller's order alone. The fraction must lie between 0
// and 1, and the index is rounded down: for 11 values, 0.5 picks index 5 and 0.99 picks index 9.
// An empty list gives 0.
inline double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[index];
}

// Writes the figures as one flat JSON object to $ZUVALO_BENCH_DIR/<program>.json (or the
// current folder) and prints them.
inline void WriteFigures(const std::string& program, const std::map<std::string, double>& figures) {
    const char* dir = std::getenv("ZUVALO_BENCH_DIR");
    const std::string path = std::string(dir != nullptr ? dir : ".") + "/" + program + ".json";
    std::ofstream out(path);
    out << "{";
    // Empty for the first entry and a comma afterwards, so no comma trails the last one. Names are
    // written without escaping, so they must not contain quotes or backslashes.
    const char* separator = "";
    for (const auto& [name, value] : figures) {
        out << separator << "\n  \"" << name << "\": " << value;
        separator = ",";
        std::printf("%-50s %12.4f\n", name.c_str(), value);
    }
    out << "\n}\n";
}

} // namespace zuvalo::display::bench
