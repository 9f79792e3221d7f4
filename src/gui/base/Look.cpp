/*
 * Makes the fonts of the windows and the countdown. Both go through SansFont, which registers the
 * substitutes before it builds a font. Sizes are in pixels, so the character height does not
 * follow the screen's points-to-pixels ratio.
 */
#include "gui/base/Look.h"

#include <QStringList>

namespace zuvalo::gui {

namespace {
void EnsureSubstitutes() {
    // A local static's initialiser runs once, so later fonts skip the registration.
    static const bool installed = [] {
        InstallFontSubstitutes();
        return true;
    }();
    (void)installed;
}

QFont SansFont(const char* family, int pixelSize, bool bold) {
    EnsureSubstitutes();
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace

QFont WindowFont(bool bold) {
    return SansFont(kWindowFontFamily, 11, bold);
}

QFont CountdownFont() {
    return SansFont(kCountdownFontFamily, 35, true);
}

void InstallFontSubstitutes() {
    // Substitutes are listed in order of preference.
    QFont::insertSubstitutions(QString::fromLatin1(kWindowFontFamily),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QString::fromLatin1(kCountdownFontFamily),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
}

} // namespace zuvalo::gui
