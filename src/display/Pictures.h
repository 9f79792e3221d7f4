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

// The resource paths of the windows' pictures.
inline constexpr const char* kRecorderBackground = ":/assets/backgrounds/recorder.bmp";
inline constexpr const char* kPreviewerBackground = ":/assets/backgrounds/previewer.bmp";
// The folder of the six lane pictures "<name>.bmp".
inline constexpr const char* kLanePictureFolder = ":/assets/lanes/";

// Fills an empty picture list with a window's seven pictures, in order: "Background" (opaque,
// from `backgroundPath`), then "il", "ia", "ir", "iu", "id", "rb" (fuchsia transparent, from
// `laneFolder`). Throws Error for a picture that cannot be read; the list then holds the ones
// before it.
void LoadWindowPictures(TDXImageList& list, const QString& backgroundPath,
                        const QString& laneFolder = QString::fromLatin1(kLanePictureFolder));

} // namespace zuvalo::display
