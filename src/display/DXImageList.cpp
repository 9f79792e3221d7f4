#include "display/DXImageList.h"

#include "base/Error.h"

#include <algorithm>
#include <cstring>

namespace zuvalo::display {
namespace {

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

} // namespace

PictureItem::PictureItem(std::string name, const Bitmap& picture, bool transparent,
                         Pixel transparentColor)
    : m_name(std::move(name))
    , m_width(picture.width())
    , m_height(picture.height())
    , m_transparent(transparent)
    , m_transparentColor(transparentColor | 0xFF000000u)
    , m_pixels(picture.data(), picture.data() + static_cast<std::ptrdiff_t>(m_width) * m_height) {
    m_rowRuns.reserve(static_cast<std::size_t>(m_height) + 1);
    for (int y = 0; y < m_height; ++y) {
        m_rowRuns.push_back(static_cast<std::uint32_t>(m_runs.size()));
        const Pixel* row = picture.row(y);
        int x = 0;
        while (x < m_width) {
            while (x < m_width && m_transparent && (row[x] | 0xFF000000u) == m_transparentColor) {
                ++x;
            }
            const int begin = x;
            while (x < m_width &&
                   !(m_transparent && (row[x] | 0xFF000000u) == m_transparentColor)) {
                ++x;
            }
            if (x > begin) {
                m_runs.push_back({begin, x});
            }
        }
    }
    m_rowRuns.push_back(static_cast<std::uint32_t>(m_runs.size()));
    for (Pixel& p : m_pixels) {
        p |= 0xFF000000u;
    }
}

void PictureItem::Draw(Bitmap& target, int x, int y, int patternIndex) const {
    if (!m_loaded || patternIndex < 0 || patternIndex >= PatternCount()) {
        return;
    }
    // Clip in 64 bits so positions near the ends of the int range cannot overflow.
    const long long left = x;
    const long long top = y;
    const long long firstRow64 = std::max(0LL, -top);
    const long long lastRow64 = std::min<long long>(m_height, target.height() - top);
    const long long firstCol64 = std::max(0LL, -left);
    const long long lastCol64 = std::min<long long>(m_width, target.width() - left);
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
        const Pixel* src = m_pixels.data() + static_cast<std::ptrdiff_t>(r) * m_width;
        const Run* run = m_runs.data() + m_rowRuns[static_cast<std::size_t>(r)];
        const Run* runEnd = m_runs.data() + m_rowRuns[static_cast<std::size_t>(r) + 1];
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

PictureItem& TDXImageList::Add(std::string name, const Bitmap& picture, bool transparent,
                               Pixel transparentColor) {
    auto item =
        std::make_unique<PictureItem>(std::move(name), picture, transparent, transparentColor);
    item->setLoaded(m_loaded);
    m_items.push_back(std::move(item));
    return *m_items.back();
}

PictureItem& TDXImageList::Item(int index) const {
    if (index < 0 || index >= Count()) {
        throw Error("List index out of bounds (" + std::to_string(index) + ")");
    }
    return *m_items[static_cast<std::size_t>(index)];
}

PictureItem& TDXImageList::Find(std::string_view name) const {
    for (const auto& item : m_items) {
        if (SameNameIgnoringCase(item->Name(), name)) {
            return *item;
        }
    }
    throw Error("Picture \"" + std::string(name) + "\" not found");
}

void TDXImageList::Load() {
    m_loaded = true;
    for (const auto& item : m_items) {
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
