#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zuvalo::display {

// One pixel: 0xAARRGGBB. Everything drawn here is opaque (alpha 0xFF).
using Pixel = std::uint32_t;

constexpr Pixel Rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return 0xFF000000u | (Pixel{red} << 16) | (Pixel{green} << 8) | Pixel{blue};
}

inline constexpr Pixel kBlack = Rgb(0, 0, 0);
// The transparent colour of the lane pictures.
inline constexpr Pixel kFuchsia = Rgb(255, 0, 255);

// The largest width or height of a bitmap; larger requests fail with an Error.
inline constexpr int kMaxBitmapSide = 16384;

// The largest scale of a bitmap (see Bitmap::scale).
inline constexpr int kMaxBitmapScale = 4;

// A 32-bit pixel bitmap, rows top to bottom without padding. Used for back surfaces and for the
// pictures as loaded. Any thread, but not shared between threads.
class Bitmap {
public:
    Bitmap() = default;
    // `width` and `height` are in the bitmap's own pixels; `scale` is how many of them make one
    // pixel of the layout along each side (2 for a back surface on a screen of double pixel
    // density). Throws Error when a side is negative or larger than kMaxBitmapSide, or the scale
    // is not from 1 to kMaxBitmapScale.
    Bitmap(int width, int height, Pixel fill = kBlack, int scale = 1);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int scale() const { return m_scale; }
    // The size in pixels of the layout: what positions on the bitmap are measured in.
    int layoutWidth() const { return m_width / m_scale; }
    int layoutHeight() const { return m_height / m_scale; }
    bool empty() const { return m_pixels.empty(); }

    Pixel* row(int y) { return m_pixels.data() + static_cast<std::ptrdiff_t>(y) * m_width; }
    const Pixel* row(int y) const {
        return m_pixels.data() + static_cast<std::ptrdiff_t>(y) * m_width;
    }
    Pixel pixel(int x, int y) const { return row(y)[x]; }
    void setPixel(int x, int y, Pixel value) { row(y)[x] = value; }

    Pixel* data() { return m_pixels.data(); }
    const Pixel* data() const { return m_pixels.data(); }

    void fill(Pixel value);

    friend bool operator==(const Bitmap&, const Bitmap&) = default;

private:
    int m_width = 0;
    int m_height = 0;
    int m_scale = 1;
    std::vector<Pixel> m_pixels;
};

} // namespace zuvalo::display
