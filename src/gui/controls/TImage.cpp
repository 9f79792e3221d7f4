#include "gui/controls/TImage.h"

#include "gui/base/Look.h"

#include <QBitmap>
#include <QImage>
#include <QPainter>

namespace zuvalo::gui {
namespace {

QPixmap keyed(const QImage& image) {
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setMask(
        QBitmap::fromImage(image.createMaskFromColor(colours::Fuchsia.rgb(), Qt::MaskInColor)));
    return pixmap;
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
    m_picture = picture;
    resize(picture.size());
    repaint();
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
