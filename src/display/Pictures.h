#pragma once

#include "display/Bitmap.h"
#include "display/DXImageList.h"

#include <QImage>
#include <QString>

namespace zuvalo::display {

// Conversions between Qt images and bitmaps; alpha is dropped (pictures are opaque). The bitmap
// gets the given scale (see Bitmap::scale).
Bitmap BitmapFromImage(const QImage& image, int scale = 1);
QImage ImageFromBitmap(const Bitmap& bitmap);

// Reads a picture file or Qt resource (":/...") as a bitmap of the given scale. Throws
// Error("Cannot load picture "<path>"").
Bitmap LoadPicture(const QString& path, int scale = 1);

// "<name>@2x.<ext>" for "<name>.<ext>": where a picture's drawing at twice the size is kept.
QString DoubleSizePath(const QString& path);

// True when a screen of the application has more than one device pixel per pixel, so pictures
// are worth loading in their drawings at twice the size.
bool ScreensWantDoubleSize();

// Fills an empty picture list with a window's seven pictures, in order: "Background" (opaque,
// from `backgroundPath`), then "il", "ia", "ir", "iu", "id", "rb" (fuchsia transparent, from
// `laneFolder`). When ScreensWantDoubleSize(), each picture's DoubleSizePath file is added as its
// drawing for scale 2 where there is one. Throws Error for a picture that cannot be read (the
// list then holds the ones before it) or a double-size drawing that is not twice its picture's
// size (the list then holds that picture too).
void LoadWindowPictures(TDXImageList& list, const QString& backgroundPath,
                        const QString& laneFolder);

} // namespace zuvalo::display
