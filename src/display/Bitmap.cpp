/*
 * Makes and fills bitmaps held as one block of pixels, refusing sizes and scales outside the
 * limits.
 */
#include "display/Bitmap.h"

#include "base/Error.h"

#include <algorithm>
#include <string>

namespace zuvalo::display {

Bitmap::Bitmap(int width, int height, Pixel fill, int scale) {
    // A side of 0 is allowed and gives an empty bitmap. Negative sides must be caught before the
    // casts below make them huge.
    if (width < 0 || height < 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) {
        throw Error("Cannot make a bitmap of " + std::to_string(width) + " x " +
                    std::to_string(height) + " pixels");
    }
    if (scale < 1 || scale > kMaxBitmapScale) {
        throw Error("Cannot make a bitmap of " + std::to_string(scale) + " pixels per pixel");
    }
    m_pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
    m_width = width;
    m_height = height;
    m_scale = scale;
}

void Bitmap::fill(Pixel value) {
    std::fill(m_pixels.begin(), m_pixels.end(), value);
}

} // namespace zuvalo::display
