#include "gui/controls/TImage.h"

#include "display/Pictures.h"
#include "gui/base/Look.h"

#include <QImage>
#include <QPainter>

namespace zuvalo::gui {
namespace {

// Fuchsia becomes fully transparent. The key is turned into an alpha channel once, here, so
// that drawing the picture is a plain blend.
QPixmap Keyed(const QImage& image) {
    QImage picture = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRgb key = colours::kFuchsia.rgb();
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if ((row[x] | 0xFF000000U) == key) {
                row[x] = 0;
            }
        }
    }
    return QPixmap::fromImage(std::move(picture));
}

// The picture for the application's screens: its "@2x" drawing where that exists and a screen
// has more than one device pixel per pixel, with the ratio it was drawn for.
QImage ForScreens(const QString& resource, int& ratio) {
    ratio = 1;
    if (display::ScreensWantDoubleSize()) {
        const QImage image(display::DoubleSizePath(resource));
        if (!image.isNull()) {
            ratio = 2;
            return image.convertToFormat(QImage::Format_RGB32);
        }
    }
    return QImage(resource).convertToFormat(QImage::Format_RGB32);
}

} // namespace

QPixmap KeyedPixmap(const QString& resource) {
    int ratio = 1;
    QPixmap picture = Keyed(ForScreens(resource, ratio));
    picture.setDevicePixelRatio(ratio);
    return picture;
}

TImage::TImage(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void TImage::setPicture(const QPixmap& picture) {
    if (picture.cacheKey() == m_picture.cacheKey()) {
        return; // already shown
    }
    m_picture = picture;
    resize(picture.deviceIndependentSize().toSize());
    update();
}

void TImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
}

TImageList::TImageList(const QString& resource, int width, int height) {
    int ratio = 1;
    const QImage strip = ForScreens(resource, ratio);
    for (int x = 0; x + width * ratio <= strip.width(); x += width * ratio) {
        m_pictures.push_back(Keyed(strip.copy(x, 0, width * ratio, height * ratio)));
        m_pictures.back().setDevicePixelRatio(ratio);
    }
}

} // namespace zuvalo::gui
