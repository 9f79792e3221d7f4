#include "gui/base/Look.h"

#include <QStringList>

namespace zuvalo::gui {

namespace {
void ensureSubstitutes() {
    static const bool installed = [] {
        InstallFontSubstitutes();
        return true;
    }();
    (void)installed;
}
} // namespace

QFont WindowFont(bool bold) {
    ensureSubstitutes();
    QFont font(QString::fromLatin1(kWindowFontFamily));
    font.setPixelSize(11);
    font.setBold(bold);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont CountdownFont() {
    ensureSubstitutes();
    QFont font(QString::fromLatin1(kCountdownFontFamily));
    font.setPixelSize(35);
    font.setBold(true);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void InstallFontSubstitutes() {
    QFont::insertSubstitutions(QString::fromLatin1(kWindowFontFamily),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QString::fromLatin1(kCountdownFontFamily),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
}

} // namespace zuvalo::gui
