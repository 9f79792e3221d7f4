/*
 * Carries a drawing surface through its life: initialize makes the back surface and hands it to
 * the sprite engine, flip presents it, and finalize takes everything back through releaseAll.
 * While m_initialized is false, flip and finalize return at once. The device pointer is never
 * null, because a shared device that does nothing stands in for a null argument. An error thrown
 * by an event handler reaches the caller only after the work around the event is done.
 */
#include "display/DXDrawSurface.h"

#include "display/DXImageList.h"
#include "display/DXSpriteEngine.h"

#include <exception>
#include <utility>

namespace zuvalo::display {
namespace {

// Frames of a surface that has no device go nowhere.
class NullDevice final : public SurfaceDevice {
public:
    void createSurfaces(int, int, int) override {}
    void releaseSurfaces() override {}
    void clearScreen() override {}
    void present(const Bitmap&) override {}
};

NullDevice g_nullDevice;

// Runs `event` (if set); when it throws, runs `rest` anyway and passes the error on.
template <typename Rest> void FireThen(const std::function<void()>& event, Rest&& rest) {
    std::exception_ptr failure;
    if (event) {
        try {
            event();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    std::forward<Rest>(rest)();
    // Reached only when rest did not throw; an error from rest leaves at once and the stored one
    // is dropped.
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace

DXDrawSurface::DXDrawSurface(SurfaceDevice* device)
    : m_device(device != nullptr ? device : &g_nullDevice) {}

void DXDrawSurface::setDevice(SurfaceDevice* device) {
    if (m_initialized) {
        // The old device's surfaces go with it; the next initialisation uses the new one.
        finalize();
    }
    m_device = device != nullptr ? device : &g_nullDevice;
}

void DXDrawSurface::bindSpriteEngine(TDXSpriteEngine* engine) {
    m_engine = engine;
    if (m_engine != nullptr) {
        m_engine->setSurface(m_initialized ? &m_back : nullptr);
    }
}

void DXDrawSurface::setControlSize(int width, int height) {
    m_controlWidth = width;
    m_controlHeight = height;
}

void DXDrawSurface::initialize() {
    m_initializeRequested = true;
    finalize();

    const int ratio = pixelRatio();
    // Built in a local before the device is asked, so if either step throws, m_back stays empty
    // and the surface not initialised. A 640 x 480 control at ratio 2 gets 1280 x 960 pixels.
    Bitmap back(SurfaceWidth() * ratio, SurfaceHeight() * ratio, kBlack, ratio);
    m_device->createSurfaces(SurfaceWidth(), SurfaceHeight(), ratio);
    m_back = std::move(back);
    m_initialized = true;
    if (m_engine != nullptr) {
        m_engine->setSurface(&m_back);
    }
    // Pictures that the handler adds are still covered by the Load that follows, but anything it
    // draws on the back surface is wiped.
    FireThen(OnInitialize, [this] {
        m_device->clearScreen();
        m_back.fill(kBlack);
        if (m_images != nullptr) {
            m_images->Load(m_back.scale());
        }
    });
}

void DXDrawSurface::finalize() {
    if (!m_initialized) {
        return;
    }
    FireThen(OnFinalize, [this] { releaseAll(); });
}

void DXDrawSurface::releaseAll() {
    if (m_images != nullptr) {
        m_images->Release();
    }
    if (m_engine != nullptr) {
        m_engine->setSurface(nullptr);
    }
    m_device->releaseSurfaces();
    m_back = Bitmap();
    m_initialized = false;
}

void DXDrawSurface::autoInitialize() {
    // The request flag is not cleared by finalize or by a failed initialize, so neither leads to
    // another automatic attempt.
    if (!m_initializeRequested) {
        initialize();
    }
}

void DXDrawSurface::flip() {
    if (!m_initialized) {
        return;
    }
    if (m_device->surfacesLost()) {
        if (!m_device->restoreSurfaces()) {
            return;
        }
        // This also wipes what was drawn for the current frame, so the frame presented after a
        // restore is black.
        m_back.fill(kBlack);
        if (m_images != nullptr) {
            m_images->Load(m_back.scale());
        }
    }
    m_device->present(m_back);
}

} // namespace zuvalo::display
