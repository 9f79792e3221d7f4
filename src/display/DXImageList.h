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
// colour (a whole row for an opaque picture), so drawing is a copy of those runs.
//
// Its size and every position it is drawn at are in pixels of the layout. On a target of a
// larger scale (see Bitmap::scale) it is drawn from its drawing for that scale: one added with
// addDrawing, or else, once the list is loaded for that scale, its pixels repeated. UI thread.
class PictureItem {
public:
    PictureItem(std::string name, const Bitmap& picture, bool transparent, Pixel transparentColor);

    const std::string& Name() const { return m_name; }
    int Width() const { return m_single.width; }
    int Height() const { return m_single.height; }
    bool Transparent() const { return m_transparent; }
    Pixel TransparentColor() const { return m_transparentColor; }
    // Pattern width and height are 0 here: one pattern, the whole picture.
    int PatternCount() const { return 1; }

    // Adds the picture drawn again at `picture.scale()` times the size, keyed on the same colour,
    // in place of the one made by repeating pixels. Throws Error when its size is not the
    // picture's size times its scale, or its scale is 1.
    void addDrawing(const Bitmap& picture);
    // True when the picture has a drawing for targets of `scale`, added or made by loading.
    bool hasDrawing(int scale) const { return scale == 1 || drawingFor(scale) != nullptr; }

    // Copies the pattern with its top-left corner at (x, y) onto `target`, clipped to the
    // target's edges, leaving the target's pixels under transparent ones untouched. Does nothing
    // while the pictures are not loaded, when `patternIndex` is not one of the patterns, or when
    // the picture has no drawing for the target's scale.
    void Draw(Bitmap& target, int x, int y, int patternIndex) const;

    bool loaded() const { return m_loaded; }
    void setLoaded(bool loaded) { m_loaded = loaded; }
    // Makes sure there is a drawing for `scale`: when none was added, one whose pixels repeat the
    // picture's `scale` times each way.
    void prepare(int scale);

private:
    struct Run {
        std::int32_t begin; // first column of the run
        std::int32_t end;   // one past its last column
    };
    // The picture at one scale in the form it is drawn from.
    struct Drawing {
        Drawing(const Bitmap& picture, bool transparent, Pixel transparentColor);
        // Copies the runs with the top-left corner at (left, top), in the target's own pixels.
        void draw(Bitmap& target, long long left, long long top) const;

        int width = 0;
        int height = 0;
        int scale = 1;
        std::vector<Pixel> pixels;
        std::vector<Run> runs;
        std::vector<std::uint32_t> rowRuns; // row r's runs are runs[rowRuns[r], rowRuns[r+1])
    };

    const Drawing* drawingFor(int scale) const;

    std::string m_name;
    bool m_transparent = false;
    Pixel m_transparentColor = kFuchsia;
    bool m_loaded = false;
    Drawing m_single;
    std::vector<Drawing> m_larger; // drawings for scales above 1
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

    // Makes the pictures drawable (surface initialised) or not (surface finalised). `scale` is
    // the scale of the surface they are drawn on (see PictureItem::prepare).
    void Load(int scale = 1);
    void Release();
    bool loaded() const { return m_loaded; }

private:
    std::vector<std::unique_ptr<PictureItem>> m_items;
    bool m_loaded = false;
};

} // namespace zuvalo::display
