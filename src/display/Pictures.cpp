/*
 * Turns picture files into the bitmaps an image list holds, and bitmaps back into Qt images. A
 * file is read through QImage, brought to one pixel format and copied row by row. A window's set
 * is built from these steps, each picture followed by its sharper drawing when that is wanted and
 * present.
 */
#include "display/Pictures.h"

#include "base/Error.h"

#include <QFile>
#include <QGuiApplication>

#include <cstring>

namespace zuvalo::display {

Bitmap BitmapFromImage(const QImage& image, int scale) {
    // Converting first gives every source format 32-bit pixels, so a row can be copied as raw
    // bytes.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    Bitmap bitmap(rgb.width(), rgb.height(), kBlack, scale);
    const auto rowBytes = static_cast<std::size_t>(rgb.width()) * sizeof(Pixel);
    // Copying width pixels per row means the two images need not have the same distance between
    // rows.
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

Bitmap LoadPicture(const QString& path, int scale) {
    QImage image(path);
    if (image.isNull()) {
        throw Error("Cannot load picture \"" + path.toStdString() + "\"");
    }
    return BitmapFromImage(image, scale);
}

QString DoubleSizePath(const QString& path) {
    QString sharper = path;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    sharper.insert(dot > slash ? dot : path.size(), QStringLiteral("@2x"));
    return sharper;
}

bool ScreensWantDoubleSize() {
    return qApp != nullptr && qApp->devicePixelRatio() > 1.0;
}

namespace {

// Adds the picture at `path` and, where screens want it and there is one, its drawing at twice
// the size.
void AddPicture(TDXImageList& list, std::string name, const QString& path, bool transparent,
                bool doubleSize) {
    PictureItem& item = list.Add(std::move(name), LoadPicture(path), transparent, kFuchsia);
    const QString sharper = DoubleSizePath(path);
    if (doubleSize && QFile::exists(sharper)) {
        item.addDrawing(LoadPicture(sharper, 2));
    }
}

} // namespace

void LoadWindowPictures(TDXImageList& list, const QString& backgroundPath,
                        const QString& laneFolder) {
    const bool doubleSize = ScreensWantDoubleSize();
    // Has to be added first: FrameTick draws item 0 as the background.
    AddPicture(list, "Background", backgroundPath, false, doubleSize);
    for (const char* name : {"il", "ia", "ir", "iu", "id", "rb"}) {
        const QString path = laneFolder + QString::fromLatin1(name) + QStringLiteral(".bmp");
        AddPicture(list, name, path, true, doubleSize);
    }
}

} // namespace zuvalo::display
