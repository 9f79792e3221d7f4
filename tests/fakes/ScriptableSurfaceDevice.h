#pragma once

#include "base/Error.h"
#include "display/DXDrawSurface.h"

#include <utility>

namespace zuvalo::fakes {

// The display fakes speak the display layer's language.
using namespace zuvalo::display;

// A surface device that records what happens to it and can be told to fail.
class ScriptableSurfaceDevice final : public SurfaceDevice {
public:
    void createSurfaces(int width, int height, int scale) override {
        if (failCreate) {
            throw Error("No display support for this surface");
        }
        ++created;
        size = {width, height};
        scaleMade = scale;
    }
    void releaseSurfaces() override { ++released; }
    void clearScreen() override { ++cleared; }
    void present(const Bitmap& back) override {
        ++presented;
        lastFrame = back;
    }
    bool surfacesLost() const override { return lost; }
    bool restoreSurfaces() override {
        if (!restoreWorks) {
            return false;
        }
        lost = false;
        return true;
    }

    bool failCreate = false;
    bool lost = false;
    bool restoreWorks = true;
    int created = 0;
    int released = 0;
    int cleared = 0;
    int presented = 0;
    std::pair<int, int> size{};
    int scaleMade = 0;
    Bitmap lastFrame;
};

} // namespace zuvalo::fakes
