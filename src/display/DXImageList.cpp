/*
 * Turns pictures into runs of drawable pixels and copies those runs onto bitmaps. A PictureItem
 * has one drawing for scale 1 and a list of drawings for larger scales, and Draw picks the one
 * that matches the target. The picture list owns the items and switches them between drawable and
 * not: Load first makes sure that each item has a drawing for the surface's scale, while Release
 * only clears flags and keeps the drawings for the next Load.
 */
#include "display/DXImageList.h"

#include "base/Error.h"

#include <algorithm>
#include <cstring>

namespace zuvalo::display {
namespace {

// Folds only the letters A to Z; other bytes must match exactly. Comparing the sizes first keeps
// std::equal from reading past the end of b.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

} // namespace

// Scans each row for stretches without the key colour. In a row of 5 pixels with the key at
// columns 0 and 3, the runs are {1, 3} and {4, 5}. The key must arrive with its alpha bits set,
// because pixels are compared with theirs set. The pixels initialiser uses width and height, so
// those members must stay declared before it.
PictureItem::Drawing::Drawing(const Bitmap& picture, bool transparent, Pixel transparentColor)
    : width(picture.width())
    , height(picture.height())
    , scale(picture.scale())
    , pixels(picture.data(), picture.data() + static_cast<std::ptrdiff_t>(width) * height) {
    rowRuns.reserve(static_cast<std::size_t>(height) + 1);
    for (int y = 0; y < height; ++y) {
        rowRuns.push_back(static_cast<std::uint32_t>(runs.size()));
        const Pixel* row = picture.row(y);
        int x = 0;
        while (x < width) {
            while (x < width && transparent && (row[x] | 0xFF000000u) == transparentColor) {
                ++x;
            }
            const int begin = x;
            while (x < width && !(transparent && (row[x] | 0xFF000000u) == transparentColor)) {
                ++x;
            }
            // Key pixels at the end of a row leave x equal to begin, and no empty run is stored.
            if (x > begin) {
                runs.push_back({begin, x});
            }
        }
    }
    // The extra last entry closes the final row, so draw can read entry r + 1 for every row.
    rowRuns.push_back(static_cast<std::uint32_t>(runs.size()));
    for (Pixel& p : pixels) {
        p |= 0xFF000000u;
    }
}

void PictureItem::Drawing::draw(Bitmap& target, long long left, long long top) const {
    // Clip in 64 bits so positions near the ends of the int range cannot overflow.
    const long long firstRow64 = std::max(0LL, -top);
    // A picture 10 wide drawn at left -3 on a target 5 wide keeps columns 3 to 7: the first is 3
    // and the end is min(10, 5 + 3) = 8.
    const long long lastRow64 = std::min<long long>(height, target.height() - top);
    const long long firstCol64 = std::max(0LL, -left);
    const long long lastCol64 = std::min<long long>(width, target.width() - left);
    if (firstRow64 >= lastRow64 || firstCol64 >= lastCol64) {
        return;
    }
    // Now all four lie within the picture.
    const int firstRow = static_cast<int>(firstRow64);
    const int lastRow = static_cast<int>(lastRow64);
    const int firstCol = static_cast<int>(firstCol64);
    const int lastCol = static_cast<int>(lastCol64);
    for (int r = firstRow; r < lastRow; ++r) {
        Pixel* dst = target.row(static_cast<int>(top + r));
        const Pixel* src = pixels.data() + static_cast<std::ptrdiff_t>(r) * width;
        const Run* run = runs.data() + rowRuns[static_cast<std::size_t>(r)];
        const Run* runEnd = runs.data() + rowRuns[static_cast<std::size_t>(r) + 1];
        for (; run != runEnd; ++run) {
            const int begin = std::max(run->begin, firstCol);
            const int end = std::min(run->end, lastCol);
            if (begin < end) {
                std::memcpy(dst + (left + begin), src + begin,
                            static_cast<std::size_t>(end - begin) * sizeof(Pixel));
            }
        }
    }
}

// The key gets its alpha bits here, and m_single is built from the member, not the argument. That
// relies on m_transparentColor being declared before m_single.
PictureItem::PictureItem(std::string name, const Bitmap& picture, bool transparent,
                         Pixel transparentColor)
    : m_name(std::move(name))
    , m_transparent(transparent)
    , m_transparentColor(transparentColor | 0xFF000000u)
    , m_single(picture, transparent, m_transparentColor) {}

// Searches the larger drawings only. Scale 1 is not stored there, so callers deal with it
// themselves.
const PictureItem::Drawing* PictureItem::drawingFor(int scale) const {
    for (const Drawing& drawing : m_larger) {
        if (drawing.scale == scale) {
            return &drawing;
        }
    }
    return nullptr;
}

void PictureItem::addDrawing(const Bitmap& picture) {
    const int scale = picture.scale();
    // For a picture of 32 x 16, a drawing at scale 2 must be exactly 64 x 32.
    if (scale == 1 || picture.width() != Width() * scale || picture.height() != Height() * scale) {
        throw Error("The drawing of picture \"" + m_name + "\" at " + std::to_string(scale) +
                    " pixels per pixel is " + std::to_string(picture.width()) + " x " +
                    std::to_string(picture.height()) + " pixels");
    }
    // Keeps at most one drawing per scale, since drawingFor stops at the first match. The old one
    // may have been added or made by prepare.
    std::erase_if(m_larger, [scale](const Drawing& drawing) { return drawing.scale == scale; });
    m_larger.emplace_back(picture, m_transparent, m_transparentColor);
}

void PictureItem::prepare(int scale) {
    // An added drawing therefore wins over repeated pixels, and loading again at the same scale
    // makes nothing new.
    if (hasDrawing(scale)) {
        return;
    }
    Bitmap repeated(Width() * scale, Height() * scale, kBlack, scale);
    for (int y = 0; y < repeated.height(); ++y) {
        // Integer division repeats the rows: at scale 2, rows 0 and 1 read source row 0, and rows
        // 2 and 3 read source row 1. Columns work the same way below.
        const Pixel* src =
            m_single.pixels.data() + static_cast<std::ptrdiff_t>(y / scale) * Width();
        Pixel* dst = repeated.row(y);
        for (int x = 0; x < repeated.width(); ++x) {
            dst[x] = src[x / scale];
        }
    }
    // Repeated key pixels are still the key, so the runs come out as the picture's, doubled.
    m_larger.emplace_back(repeated, m_transparent, m_transparentColor);
}

void PictureItem::Draw(Bitmap& target, int x, int y, int patternIndex) const {
    if (!m_loaded || patternIndex < 0 || patternIndex >= PatternCount()) {
        return;
    }
    const int scale = target.scale();
    if (scale == 1) {
        m_single.draw(target, x, y);
        return;
    }
    if (const Drawing* drawing = drawingFor(scale)) {
        // Widened before multiplying: x = 2000000000 at scale 2 gives 4000000000, which does not
        // fit in an int.
        drawing->draw(target, static_cast<long long>(x) * scale, static_cast<long long>(y) * scale);
    }
}

PictureItem& TDXImageList::Add(std::string name, const Bitmap& picture, bool transparent,
                               Pixel transparentColor) {
    auto item =
        std::make_unique<PictureItem>(std::move(name), picture, transparent, transparentColor);
    // A picture added while the list is loaded can be drawn at once on a target of scale 1; a
    // larger scale needs addDrawing or the next Load.
    item->setLoaded(m_loaded);
    // The vector holds pointers, so growing it moves those and leaves the items, and references to
    // them, in place.
    m_items.push_back(std::move(item));
    return *m_items.back();
}

PictureItem& TDXImageList::Item(int index) const {
    if (index < 0 || index >= Count()) {
        throw Error("List index out of bounds (" + std::to_string(index) + ")");
    }
    return *m_items[static_cast<std::size_t>(index)];
}

// Searches in the order of adding, so of two items with the same name the later one is reached
// only by index.
PictureItem& TDXImageList::Find(std::string_view name) const {
    for (const auto& item : m_items) {
        if (SameNameIgnoringCase(item->Name(), name)) {
            return *item;
        }
    }
    throw Error("Picture \"" + std::string(name) + "\" not found");
}

void TDXImageList::Load(int scale) {
    m_loaded = true;
    for (const auto& item : m_items) {
        item->prepare(scale);
        item->setLoaded(true);
    }
}

void TDXImageList::Release() {
    m_loaded = false;
    for (const auto& item : m_items) {
        item->setLoaded(false);
    }
}

} // namespace zuvalo::display
