#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

#include <vector>

class QPainter;

// The picture generator: draws every picture the windows load (lane pictures, indicator start
// pictures and strips, backgrounds) from code, so the committed files can be rebuilt exactly.
// Everything here runs on the calling thread and needs no display: only QImage and QPainter.
namespace zuvalo::artgen {

// The transparent colour of every keyed picture.
inline constexpr QRgb kKeyColour = 0xffff00ff;

// The previewer background's base colour, also in its corners.
inline constexpr QRgb kNavy = 0xff080f19;

// An opaque pixel this close to the key colour (largest channel difference) would read as a
// fringe, so keyed pictures never contain one.
inline constexpr int kNearKeyDistance = 64;

// The three looks of a lane button.
enum class Look {
    Rest, // plain bright colours, thin black outline
    Pale, // paler colours inside a white outline, slightly larger
    Dark, // darker shades with a thick black outline
};

// One picture of the set, with its path relative to the assets folder ("lanes/il.bmp").
struct Picture {
    QString path;
    QImage image; // Format_RGB888
};

// Indicator size (pixels) of indicator 1..6 (L A X Y B R); also each strip picture's size.
QSize IndicatorSize(int indicator);

// One lane button of indicator 1..6 in the given look, keyed on fuchsia, Format_RGB888.
// `scale` 2 draws the same shapes at twice the size, for screens of double pixel density.
QImage ButtonPicture(int indicator, Look look, int scale = 1);

// Draws one lane button of indicator 1..6 from its shapes, scaled to fill `target`, with
// antialiasing left as the painter has it. It clips nothing, so it suits any paint device.
void PaintLaneButton(QPainter& painter, const QRectF& target, int indicator, Look look);

// The three-picture strip of indicator 1..6, pictures side by side left to right.
QImage IndicatorStrip(int indicator, int scale = 1);

// The recorder's one black pixel and the previewer's 464 x 452 stage; `scale` 2 draws them at
// twice the size.
QImage RecorderBackground(int scale = 1);
QImage PreviewerBackground(int scale = 1);

// Turns an antialiased drawing on a transparent ARGB image into a keyed 24-bit picture: pixels
// at least half covered keep their own (unpremultiplied) colour, the rest become fuchsia, and no
// kept pixel is left near fuchsia.
QImage FlattenToKey(const QImage& drawing);

// True when an opaque pixel is within kNearKeyDistance of fuchsia (fuchsia itself included).
bool IsNearKey(QRgb colour);

// Every picture of the set, in a fixed order.
std::vector<Picture> AllPictures();

// All pictures on black, enlarged where small, for looking at the set in one view.
QImage ContactSheet();

// Writes every picture as a 24-bit BMP under `folder` (sub-folders are made). Returns an empty
// string on success, else a message naming the file that failed.
QString WriteAll(const QString& folder);

} // namespace zuvalo::artgen
