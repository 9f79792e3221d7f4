#pragma once

#include <QColor>
#include <QFont>

namespace zuvalo::gui {

// The colours of the windows and their flat controls.
namespace colours {
inline const QColor kBlack{0, 0, 0};
inline const QColor kLime{0, 255, 0};
inline const QColor kYellow{255, 255, 0};
inline const QColor kBlue{0, 0, 255};
inline const QColor kFuchsia{255, 0, 255};
inline const QColor kDarkNavy{0, 0, 119};       // hover face of the flat controls
inline const QColor kLightGreen{128, 255, 128}; // frame of the flat controls
} // namespace colours

// The faces the layouts name. Desktops without them get the nearest installed sans-serif face
// at the same pixel size (see InstallFontSubstitutes).
inline constexpr const char* kWindowFontFamily = "MS Sans Serif";
inline constexpr const char* kCountdownFontFamily = "Verdana";

// "MS Sans Serif" 8 point: an 11-pixel character height.
QFont WindowFont(bool bold = false);

// Bold "Verdana" with a 35-pixel character height, for the countdown.
QFont CountdownFont();

// Maps the layouts' faces to installed ones: MS Sans Serif to Liberation Sans (same widths as
// the classic Windows sans faces), Verdana to DejaVu Sans (the same wide, open design).
void InstallFontSubstitutes(); // done by the first WindowFont() or CountdownFont()

} // namespace zuvalo::gui
