#pragma once

#include "display/DXDrawSurface.h"

#include <QImage>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>

namespace zuvalo::display {

// The drawing surface control of a window: a DXDrawSurface whose frames appear in this widget.
// A flip copies the back surface into the widget's own image and schedules a repaint, so it
// never waits for the display; painting shows the last frame, centred when the back surface is
// smaller than the widget, black elsewhere and while nothing has been shown. On a screen of
// more than one device pixel per pixel the back surface and the image have twice the pixels
// each way and are shown at the widget's size. UI thread.
class TDXDraw : public QWidget, public DXDrawSurface {
    Q_OBJECT
public:
    explicit TDXDraw(QWidget* parent = nullptr);
    // Owners finalise the surface first (see DXDrawSurface).
    ~TDXDraw() override;

    int Width() const override { return width(); }
    int Height() const override { return height(); }
    // 2 when the widget's screen has more than one device pixel per pixel, else 1.
    int pixelRatio() const override;

    // What the widget shows: the last frame (null when the surfaces are released), with the
    // surface's pixel ratio as its device pixel ratio.
    const QImage& screenImage() const;

    // Receives the error when the automatic initialisation at the first showing fails.
    std::function<void(const std::exception&)> onError;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class Screen;
    std::unique_ptr<Screen> m_screen;
};

} // namespace zuvalo::display
