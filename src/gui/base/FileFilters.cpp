/*
 * Builds the suffix lists and the dialog filter strings from the same sources, so that what a
 * picker offers and what a drop accepts agree. Suffixes carry no dot or star; the filter functions
 * add "*." to them.
 */
#include "gui/base/FileFilters.h"

#include "media/MusicFileKinds.h"
#include "stepdata/StepFile.h"

namespace zuvalo::gui {
namespace {

// A string_view need not end in a null character, so its length is passed along.
QString FromView(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QStringList MusicSuffixes() {
    QStringList suffixes;
    for (const MusicFileKind& kind : kMusicFileKinds) {
        if (kind.offered) {
            suffixes << FromView(kind.suffix);
        }
    }
    return suffixes;
}

QString MusicFilter() {
    QString filter = QStringLiteral("All Music Files|");
    for (const QString& suffix : MusicSuffixes()) {
        // Each pattern brings its own semicolon, the last one included: wav and mp3 give "All
        // Music Files|*.wav;*.mp3;".
        filter += QStringLiteral("*.") + suffix + QLatin1Char(';');
    }
    return filter;
}

QString StepFileFilter(const char* caption) {
    return QString::fromLatin1(caption) + QStringLiteral("|*.") + FromView(kStepFileSuffix);
}

QStringList StepFileSuffixes() {
    return {FromView(kStepFileSuffix)};
}

QStringList ChartFileSuffixes() {
    return StepFileSuffixes() << QStringLiteral("sm") << QStringLiteral("ssc")
                              << QStringLiteral("osu") << QStringLiteral("qua");
}

QString ChartFileFilter() {
    QStringList patterns;
    for (const QString& suffix : ChartFileSuffixes()) {
        patterns << QStringLiteral("*.") + suffix;
    }
    return QStringLiteral("All Charts|") + patterns.join(QLatin1Char(';'));
}

QString ExportFilter() {
    // Captions and patterns alternate between bars. These endings are written out here separately
    // from ChartFileSuffixes, so a change to one list does not reach the other.
    return QStringLiteral("StepMania|*.sm|StepMania 5|*.ssc|osu!mania|*.osu|Quaver|*.qua");
}

} // namespace zuvalo::gui
