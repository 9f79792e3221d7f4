#pragma once

#include "display/Bitmap.h"

#include <functional>

namespace zuvalo::display {

class TDXImageList;
class TDXSpriteEngine;

// Where a drawing surface shows its frames: the screen area of its control. The widget supplies
// one; tests supply fakes. UI thread.
class SurfaceDevice {
public:
    virtual ~SurfaceDevice() = default;
    // Makes the screen surface for a back surface of this size in pixels of the layout, with
    // `scale` pixels of its own to each of them along each side. Throws when the display cannot
    // give one; then nothing is kept.
    virtual void createSurfaces(int width, int height, int scale) = 0;
    virtual void releaseSurfaces() = 0;
    // Fills the control's area of the screen with black.
    virtual void clearScreen() = 0;
    // Copies the whole back surface to the control's area of the screen. Must not block.
    virtual void present(const Bitmap& back) = 0;
    // Lost surfaces (for example after a display change) are restored before the next frame;
    // when restoring fails, that frame is skipped.
    virtual bool surfacesLost() const { return false; }
    virtual bool restoreSurfaces() { return true; }
};

// The drawing surface of a window without its widget: the initialise / finalise lifecycle with
// its events, the back surface that keeps its contents between frames, and the flip to a
// device. The bound picture list is loaded while the surface is initialised and the bound
// sprite engine draws on the back surface. UI thread.
class DXDrawSurface {
public:
    // `device` is not owned; nullptr means frames go nowhere.
    explicit DXDrawSurface(SurfaceDevice* device = nullptr);
    DXDrawSurface(const DXDrawSurface&) = delete;
    DXDrawSurface& operator=(const DXDrawSurface&) = delete;
    // Touches nothing else: the bound components and the handlers of the events may already be
    // gone. Owners finalise the surface themselves while those still live (window destruction).
    virtual ~DXDrawSurface() = default;

    void setDevice(SurfaceDevice* device);
    void bindImageList(TDXImageList* list) { m_images = list; }
    void bindSpriteEngine(TDXSpriteEngine* engine);

    // The control's size (a widget reports its own). The surface size follows it (auto-size)
    // at the next initialisation.
    void setControlSize(int width, int height);
    virtual int Width() const { return m_controlWidth; }
    virtual int Height() const { return m_controlHeight; }
    int SurfaceWidth() const { return Width(); }
    int SurfaceHeight() const { return Height(); }

    // How many pixels of the back surface make one pixel of the layout along each side (1 unless
    // set; a widget reports 2 on a screen of more than one device pixel per pixel). Sizes and
    // positions stay in pixels of the layout whatever it is: the back surface has this many
    // times as many pixels each way, and the pictures are drawn from their drawings for it.
    // Followed at the next initialisation; from 1 to kMaxBitmapScale.
    void setPixelRatio(int ratio) { m_pixelRatio = ratio; }
    virtual int pixelRatio() const { return m_pixelRatio; }

    // Marks that an initialisation was requested, finalises the surface if it is initialised,
    // makes a black back surface of the surface size at the pixel ratio, gives it to the sprite
    // engine, fires OnInitialize, then clears the screen area and loads the pictures for the
    // pixel ratio. Throws when the device cannot make its surfaces; the surface then stays not
    // initialised.
    void initialize();
    // Only when initialised: fires OnFinalize, releases the pictures, takes the back surface
    // from the sprite engine and releases the surfaces. Sprites are not touched.
    void finalize();
    // Initialises unless an initialisation was requested before (the window's first showing).
    void autoInitialize();
    // Only when initialised: restores lost surfaces (black, pictures reloaded; the frame is
    // skipped if that fails), then presents the back surface.
    void flip();

    bool initialized() const { return m_initialized; }
    bool initializeRequested() const { return m_initializeRequested; }

    // The back surface; empty while not initialised.
    Bitmap& surface() { return m_back; }
    const Bitmap& surface() const { return m_back; }

    std::function<void()> OnInitialize;
    std::function<void()> OnFinalize;

private:
    void releaseAll();

    SurfaceDevice* m_device;
    TDXImageList* m_images = nullptr;
    TDXSpriteEngine* m_engine = nullptr;
    int m_controlWidth = 0;
    int m_controlHeight = 0;
    int m_pixelRatio = 1;
    bool m_initialized = false;
    bool m_initializeRequested = false;
    Bitmap m_back;
};

} // namespace zuvalo::display
