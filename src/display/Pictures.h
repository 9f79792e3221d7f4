#pragma once

#include "display/Bitmap.h"
#include "display/DXImageList.h"

#include <QImage>
#include <QString>

namespace zuvalo::display {

// Conversions between Qt images and bitmaps; alpha is dropped (pictures are opaque).
Bitmap BitmapFromImage(const QImage& image);
QImage ImageFromBitmap(const Bitmap& bitmap);

// Reads a picture file or Qt resource (":/..."). Throws Error("Cannot load picture "<path>"").
Bitmap LoadPicture(const QString& path);

// Fills an empty picture list with a window's seven pictures, in order: "Background" (opaque,
// from `backgroundPath`), then "il", "ia", "ir", "iu", "id", "rb" (fuchsia transparent, from
// `laneFolder`). Throws Error for a picture that cannot be read; the list then holds the ones
// before it.
void LoadWindowPictures(TDXImageList& list, const QString& backgroundPath,
                        const QString& laneFolder);

} // namespace zuvalo::display
