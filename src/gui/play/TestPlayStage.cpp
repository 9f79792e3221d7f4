/*
 * Scales the finished stage image to the widget and lets paintOver draw on top in stage
 * coordinates.
 */
#include "gui/play/TestPlayStage.h"

#include <QPainter>

#include <algorithm>

namespace zuvalo::gui {

TestPlayStage::TestPlayStage(QWidget* parent)
    : TDXDraw(parent) {
    setMinimumSize(kWidth / 2, kHeight / 2);
    setFocusPolicy(Qt::StrongFocus);
}

// The smaller of the two ratios wins, so nothing is cut off: a 928 by 1000 widget gives scale 2
// and a 928 by 904 stage, 48 pixels from the top.
QRectF TestPlayStage::stageRect() const {
    const double scale = std::min(width() / double{kWidth}, height() / double{kHeight});
    const double w = kWidth * scale;
    const double h = kHeight * scale;
    return {(width() - w) / 2.0, (height() - h) / 2.0, w, h};
}

void TestPlayStage::paintEvent(QPaintEvent* event) {
    static_cast<void>(event);
    QPainter painter(this);
    const QRectF target = stageRect();
    painter.fillRect(rect(), Qt::black);
    const QImage& image = screenImage();
    if (!image.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image);
    }
    if (paintOver) {
        painter.save();
        painter.translate(target.topLeft());
        painter.scale(target.width() / kWidth, target.height() / kHeight);
        // Set after the scaling, so the clip is in stage pixels and keeps paintOver off the black
        // borders.
        painter.setClipRect(QRectF(0, 0, kWidth, kHeight));
        paintOver(painter);
        painter.restore();
    }
}

} // namespace zuvalo::gui
