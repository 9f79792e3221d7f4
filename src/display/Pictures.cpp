#include "display/Pictures.h"

#include "base/Error.h"

#include <cstring>

namespace zuvalo::display {

Bitmap BitmapFromImage(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    Bitmap bitmap(rgb.width(), rgb.height());
    const auto rowBytes = static_cast<std::size_t>(rgb.width()) * sizeof(Pixel);
    for (int y = 0; y < rgb.height(); ++y) {
        std::memcpy(bitmap.row(y), rgb.constScanLine(y), rowBytes);
    }
    return bitmap;
}

QImage ImageFromBitmap(const Bitmap& bitmap) {
    QImage image(bitmap.width(), bitmap.height(), QImage::Format_RGB32);
    const auto rowBytes = static_cast<std::size_t>(bitmap.width()) * sizeof(Pixel);
    for (int y = 0; y < bitmap.height(); ++y) {
        std::memcpy(image.scanLine(y), bitmap.row(y), rowBytes);
    }
    return image;
}

Bitmap LoadPicture(const QString& path) {
    QImage image(path);
    if (image.isNull()) {
        throw Error("Cannot load picture \"" + path.toStdString() + "\"");
    }
    return BitmapFromImage(image);
}

void LoadWindowPictures(TDXImageList& list, const QString& backgroundPath,
                        const QString& laneFolder) {
    list.Add("Background", LoadPicture(backgroundPath));
    for (const char* name : {"il", "ia", "ir", "iu", "id", "rb"}) {
        const QString path = laneFolder + QString::fromLatin1(name) + QStringLiteral(".bmp");
        list.Add(name, LoadPicture(path), true, kFuchsia);
    }
}

} // namespace zuvalo::display
