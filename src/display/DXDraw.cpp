/*
 * Shows a drawing surface in a Qt widget. Screen receives each finished back bitmap through
 * present, copies it into a QImage and asks the widget to repaint; paintEvent later draws that
 * image centred on black.
 */
#include "display/DXDraw.h"

#include "base/Error.h"

#include <QPainter>
#include <QShowEvent>
#include <QtGlobal>

#include <cstring>

namespace zuvalo::display {

// The widget's side of the surface: its image of the screen area.
class TDXDraw::Screen final : public SurfaceDevice {
public:
    explicit Screen(TDXDraw& widget)
        : m_widget(widget) {}

    void createSurfaces(int width, int height, int scale) override {
        // Built in a local first, so a failure leaves the present image in place. A null image is
        // an error only when both sides are above 0.
        QImage image(width * scale, height * scale, QImage::Format_RGB32);
        if (width > 0 && height > 0 && image.isNull()) {
            throw Error("Cannot make a drawing surface of " + std::to_string(width) + " x " +
                        std::to_string(height) + " pixels");
        }
        // Makes Qt treat the image as width x height again, however many pixels lie behind it.
        image.setDevicePixelRatio(scale);
        m_image = std::move(image);
    }
    void releaseSurfaces() override {
        m_image = QImage();
        m_widget.update();
    }
    void clearScreen() override {
        m_image.fill(Qt::black);
        m_widget.update();
    }
    void present(const Bitmap& back) override {
        // The copy below relies on equal sizes; a bitmap of another size is not shown.
        if (m_image.width() != back.width() || m_image.height() != back.height()) {
            return;
        }
        const auto rowBytes = static_cast<std::size_t>(back.width()) * sizeof(Pixel);
        for (int y = 0; y < back.height(); ++y) {
            // Format_RGB32 holds 0xffRRGGBB in 32 bits, the layout of an opaque Pixel, so rows
            // need no conversion.
            std::memcpy(m_image.scanLine(y), back.row(y), rowBytes);
        }
        m_widget.update();
    }

    const QImage& image() const { return m_image; }

private:
    TDXDraw& m_widget;
    QImage m_image;
};

TDXDraw::TDXDraw(QWidget* parent)
    : QWidget(parent)
    , m_screen(std::make_unique<Screen>(*this)) {
    setDevice(m_screen.get());
    // Qt no longer clears the background, so paintEvent has to cover the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Defined here, where Screen is a complete type that can be destroyed.
TDXDraw::~TDXDraw() = default;

const QImage& TDXDraw::screenImage() const {
    return m_screen->image();
}

// Any density above 1 gets a doubled surface: 1.25 and 3 both give 2.
int TDXDraw::pixelRatio() const {
    return devicePixelRatio() > 1.0 ? 2 : 1;
}

void TDXDraw::paintEvent(QPaintEvent* event) {
    static_cast<void>(event);
    QPainter painter(this);
    const QImage& image = m_screen->image();
    const QSize size = image.deviceIndependentSize().toSize();
    // Negative when the image is larger than the widget, which then shows its middle.
    const QPoint origin((width() - size.width()) / 2, (height() - size.height()) / 2);
    const QRegion around = QRegion(rect()) - QRegion(QRect(origin, size));
    for (const QRect& part : around) {
        painter.fillRect(part, Qt::black);
    }
    if (!image.isNull()) {
        if (image.devicePixelRatio() != devicePixelRatio()) {
            // A screen between the densities the surface is made for (1.5, say): smooth out
            // the scaling to it.
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
        }
        painter.drawImage(origin, image);
    }
}

void TDXDraw::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (initializeRequested()) {
        return;
    }
    try {
        autoInitialize();
    } catch (const std::exception& error) {
        // An exception must not cross the event loop.
        if (onError) {
            onError(error);
        } else {
            qCritical("%s", error.what());
        }
    }
}

} // namespace zuvalo::display
