#include "gui/controls/TImage.h"

#include "gui/base/Look.h"

#include <QImage>
#include <QPainter>

namespace zuvalo::gui {
namespace {

// Fuchsia becomes fully transparent. The key is turned into an alpha channel once, here, so
// that drawing the picture is a plain blend.
QPixmap keyed(const QImage& image) {
    QImage picture = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRgb key = colours::Fuchsia.rgb();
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

} // namespace

QPixmap KeyedPixmap(const QString& resource) {
    return keyed(QImage(resource).convertToFormat(QImage::Format_RGB32));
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
    resize(picture.size());
    update();
}

void TImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
}

TImageList::TImageList(const QString& resource, int width, int height) {
    const QImage strip = QImage(resource).convertToFormat(QImage::Format_RGB32);
    for (int x = 0; x + width <= strip.width(); x += width) {
        m_pictures.push_back(keyed(strip.copy(x, 0, width, height)));
    }
}

} // namespace zuvalo::gui
