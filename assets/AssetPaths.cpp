/*
 * Builds Qt resource paths by putting a lane name, indicator number or icon size into a fixed
 * pattern; arguments go in unchecked, whether or not a picture exists there.
 */
#include "AssetPaths.h"

namespace zuvalo::assets {

QString LanePicturePath(QStringView name) {
    return QString::fromLatin1(kLanePictureFolder) + name.toString() + QStringLiteral(".bmp");
}

QString IndicatorPicturePath(int indicator) {
    return QStringLiteral(":/assets/indicators/Image%1.bmp").arg(indicator);
}

QString IndicatorStripPath(int indicator) {
    return QStringLiteral(":/assets/strips/ImageList%1.bmp").arg(indicator);
}

QString IconPath(int size) {
    return QStringLiteral(":/assets/icons/zuvalo-stepgen-%1.png").arg(size);
}

} // namespace zuvalo::assets
