#pragma once

#include "display/Bitmap.h"

#include <cstdint>

namespace zuvalo::fakes {

// The display fakes speak the display layer's language.
using namespace zuvalo::display;

// A lane picture for tests: pixel (x, y) is Rgb(y, x, tag), so a pixel on a surface tells which
// picture and which of its rows and columns is shown there; the last kKeyColumns columns are
// fuchsia (transparent).
inline constexpr int kKeyColumns = 4;

inline Bitmap TestPicture(int width, int height, std::uint8_t tag) {
    Bitmap picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            picture.setPixel(x, y,
                             x >= width - kKeyColumns ? kFuchsia
                                                      : Rgb(static_cast<std::uint8_t>(y),
                                                            static_cast<std::uint8_t>(x), tag));
        }
    }
    return picture;
}

inline int RedOf(Pixel p) {
    return static_cast<int>((p >> 16) & 0xFF);
}
inline int GreenOf(Pixel p) {
    return static_cast<int>((p >> 8) & 0xFF);
}
inline int BlueOf(Pixel p) {
    return static_cast<int>(p & 0xFF);
}

} // namespace zuvalo::fakes
