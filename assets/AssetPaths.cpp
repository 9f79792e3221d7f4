#include "AssetPaths.h"

namespace zuvalo::assets {

QString lanePicturePath(QStringView name) {
    return QString::fromLatin1(kLanePictureFolder) + name.toString() + QStringLiteral(".bmp");
}

QString indicatorPicturePath(int indicator) {
    return QStringLiteral(":/assets/indicators/Image%1.bmp").arg(indicator);
}

QString indicatorStripPath(int indicator) {
    return QStringLiteral(":/assets/strips/ImageList%1.bmp").arg(indicator);
}

QString iconPath(int size) {
    return QStringLiteral(":/assets/icons/zuvalo-stepgen-%1.png").arg(size);
}

} // namespace zuvalo::assets
