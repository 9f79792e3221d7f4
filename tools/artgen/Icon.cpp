/*
 * Draws one icon in a 256-unit design square and delivers it as PNG pictures and an SVG document.
 * PaintIcon holds the whole drawing and scales it to the side it is given, so IconPicture and
 * IconSvg only choose the device it lands on. WriteIcons stores both kinds under one folder and
 * stops at the first failure, leaving the files already written in place.
 */
#include "Icon.h"

#include "ArtGen.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>

namespace zuvalo::artgen {
namespace {

constexpr double kDesignSide = 256.0; // the drawing's own units

QString IconFile(const QString& folder, const QString& name) {
    return QDir(folder).filePath(QStringLiteral("icons/") + name);
}

} // namespace

void PaintIcon(QPainter& painter, double side) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side / kDesignSide, side / kDesignSide);

    // The tile: the previewer's navy, lighter at the top, in the flat controls' light green frame.
    QPainterPath tile;
    // The frame's pen is 6 units wide and centred on this edge, so it reaches from 10 - 3 = 7 to
    // 246 + 3 = 249 and stays inside the 256-unit square.
    tile.addRoundedRect(QRectF(10, 10, 236, 236), 46, 46);
    QLinearGradient fill(QPointF(0, 10), QPointF(0, 246));
    fill.setColorAt(0.0, QColor(0x1c, 0x2c, 0x4c));
    fill.setColorAt(1.0, QColor(kNavy));
    painter.fillPath(tile, fill);
    painter.strokePath(tile, QPen(QColor(128, 255, 128), 6.0));

    // Three notes rising: the up arrow high in the middle, the left and right arrows below.
    PaintLaneButton(painter, QRectF(32, 140, 74, 80), 2, Look::Rest);
    PaintLaneButton(painter, QRectF(152, 128, 72, 78), 5, Look::Rest);
    PaintLaneButton(painter, QRectF(70, 26, 116, 114), 4, Look::Rest);
    painter.restore();
}

QImage IconPicture(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    PaintIcon(painter, side);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QByteArray IconSvg() {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(256, 256));
    svg.setViewBox(QRect(0, 0, 256, 256));
    svg.setTitle(QStringLiteral("zuvalo-stepgen"));
    svg.setDescription(QStringLiteral("Three lane buttons rising on a dark tile"));
    QPainter painter(&svg);
    PaintIcon(painter, kDesignSide);
    // The generator completes the document when painting ends, so the buffer is read only after
    // this.
    painter.end();
    return buffer.data();
}

QString WriteIcons(const QString& folder) {
    if (!QDir().mkpath(QDir(folder).filePath(QStringLiteral("icons")))) {
        return QStringLiteral("Cannot create folder \"%1\"").arg(IconFile(folder, QString()));
    }
    for (const int side : kIconPictureSizes) {
        const QString file = IconFile(folder, QStringLiteral("zuvalo-stepgen-%1.png").arg(side));
        if (!IconPicture(side).save(file, "PNG")) {
            return QStringLiteral("Cannot write picture \"%1\"").arg(file);
        }
    }
    const QString file = IconFile(folder, QStringLiteral("zuvalo-stepgen.svg"));
    QFile svg(file);
    const QByteArray text = IconSvg();
    // A short write counts as a failure, and flush brings out errors that buffering would hold
    // back until the file closes.
    if (!svg.open(QIODevice::WriteOnly) || svg.write(text) != text.size() || !svg.flush()) {
        return QStringLiteral("Cannot write picture \"%1\"").arg(file);
    }
    return {};
}

} // namespace zuvalo::artgen
