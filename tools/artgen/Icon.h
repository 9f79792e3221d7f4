#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <array>

class QPainter;

// The program's icon: a dark tile with three lane buttons rising on it, drawn from shapes, so
// that every size and the scalable version come from the same drawing.
namespace zuvalo::artgen {

// The sizes of the square pictures installed in the icon theme, in pixels.
inline constexpr std::array<int, 3> kIconPictureSizes{48, 128, 256};

// Paints the icon into the square (0, 0)-(side, side) of `painter`.
void PaintIcon(QPainter& painter, double side);

// The icon as a square ARGB picture `side` pixels wide.
QImage IconPicture(int side);

// The icon as an SVG document.
QByteArray IconSvg();

// Writes "icons/zuvalo-stepgen-<size>.png" for each picture size and "icons/zuvalo-stepgen.svg"
// under `folder`. Returns an empty string on success, else a message naming the file that failed.
QString WriteIcons(const QString& folder);

} // namespace zuvalo::artgen
