#pragma once

#include <QString>
#include <QStringView>

#include <array>

// Where the embedded pictures live among the Qt resources. Linking the zuvalo_assets library
// embeds them; every picture is a 24-bit BMP.
namespace zuvalo::assets {

// The folder of the six lane pictures, each "<name>.bmp".
inline constexpr char kLanePictureFolder[] = ":/assets/lanes/";

// ":/assets/lanes/<name>.bmp" for a lane picture name ("il" "ia" "ir" "iu" "id" "rb"), keyed on
// fuchsia. The lane pictures and both backgrounds are also drawn at twice the size, as
// "...@2x.bmp" beside them.
QString LanePicturePath(QStringView name);

// ":/assets/indicators/Image<n>.bmp": the start picture of indicator 1..6, keyed on fuchsia.
QString IndicatorPicturePath(int indicator);

// ":/assets/strips/ImageList<n>.bmp": the three pictures of indicator 1..6 side by side.
// The indicator pictures and strips are also drawn at twice the size, as "...@2x.bmp" beside them.
QString IndicatorStripPath(int indicator);

// The opaque backgrounds: the recorder's one black pixel and the previewer's 464 x 452 stage.
inline constexpr char kRecorderBackgroundPath[] = ":/assets/backgrounds/recorder.bmp";
inline constexpr char kPreviewerBackgroundPath[] = ":/assets/backgrounds/previewer.bmp";

// The sizes of the program's icon, in pixels (square).
inline constexpr std::array<int, 3> kIconSizes{48, 128, 256};

// ":/assets/icons/zuvalo-stepgen-<size>.png": the program's icon at one of kIconSizes.
QString IconPath(int size);

} // namespace zuvalo::assets
