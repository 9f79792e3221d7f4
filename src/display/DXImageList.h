#pragma once

#include "display/Bitmap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zuvalo::display {

// One picture of a picture list. The picture is converted once, when it is added, into the form
// it is drawn from: its pixels plus, per row, the runs of pixels that are not the transparent
// colour (a whole row for an opaque picture), so drawing is a copy of those runs. UI thread.
class PictureItem {
public:
    PictureItem(std::string name, const Bitmap& picture, bool transparent, Pixel transparentColor);

    const std::string& Name() const { return m_name; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool Transparent() const { return m_transparent; }
    Pixel TransparentColor() const { return m_transparentColor; }
    // Pattern width and height are 0 here: one pattern, the whole picture.
    int PatternCount() const { return 1; }

    // Copies the pattern with its top-left corner at (x, y) onto `target`, clipped to the
    // target's edges, leaving the target's pixels under transparent ones untouched. Does nothing
    // while the pictures are not loaded or when `patternIndex` is not one of the patterns.
    void Draw(Bitmap& target, int x, int y, int patternIndex) const;

    bool loaded() const { return m_loaded; }
    void setLoaded(bool loaded) { m_loaded = loaded; }

private:
    struct Run {
        std::int32_t begin; // first column of the run
        std::int32_t end;   // one past its last column
    };

    std::string m_name;
    int m_width = 0;
    int m_height = 0;
    bool m_transparent = false;
    Pixel m_transparentColor = kFuchsia;
    bool m_loaded = false;
    std::vector<Pixel> m_pixels;
    std::vector<Run> m_runs;
    std::vector<std::uint32_t> m_rowRuns; // row r's runs are m_runs[m_rowRuns[r], m_rowRuns[r+1])
};

// The named picture list of one window. Items keep their index and address for the life of the
// list; sprites refer to them. Loading and releasing follow the surface the list is bound to.
class TDXImageList {
public:
    // Appends a picture; `transparent` pictures leave pixels of `transparentColor` untouched.
    PictureItem& Add(std::string name, const Bitmap& picture, bool transparent = false,
                     Pixel transparentColor = kFuchsia);

    int Count() const { return static_cast<int>(m_items.size()); }

    // The item at `index`. Throws Error("List index out of bounds (<index>)").
    PictureItem& Item(int index) const;

    // The first item whose name matches `name` without regard to letter case.
    // Throws Error("Picture \"<name>\" not found").
    PictureItem& Find(std::string_view name) const;

    // Makes the pictures drawable (surface initialised) or not (surface finalised).
    void Load();
    void Release();
    bool Loaded() const { return m_loaded; }

private:
    std::vector<std::unique_ptr<PictureItem>> m_items;
    bool m_loaded = false;
};

} // namespace zuvalo::display
