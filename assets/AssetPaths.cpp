#include "AssetPaths.h"

namespace zuvalo::assets {

QString lanePicturePath(QStringView name) {
    return QStringLiteral(":/assets/lanes/%1.bmp").arg(name);
}

QString indicatorPicturePath(int indicator) {
    return QStringLiteral(":/assets/indicators/Image%1.bmp").arg(indicator);
}

QString indicatorStripPath(int indicator) {
    return QStringLiteral(":/assets/strips/ImageList%1.bmp").arg(indicator);
}

} // namespace zuvalo::assets
