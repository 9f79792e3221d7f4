/*
 * Turns judgements and outcomes into the colour and the words shown for them.
 */
#include "gui/play/JudgementLook.h"

#include <array>

namespace zuvalo::gui {

QColor JudgementColour(play::Judgement judgement) {
    // Indexed by the enum's value, so the entries must stay in its order; at() throws for a value
    // past the table.
    static const std::array<QColor, play::kJudgementCount> kColours{
        QColor(90, 220, 255),  // Perfect
        QColor(110, 230, 110), // Great
        QColor(240, 220, 80),  // Good
        QColor(255, 150, 60),  // Bad
        QColor(235, 60, 60),   // Miss
        QColor(150, 150, 150), // Stray
    };
    return kColours.at(static_cast<std::size_t>(judgement));
}

QString OutcomeText(const play::Outcome& outcome) {
    const std::string_view word = play::JudgementName(outcome.judgement);
    const QString name = QString::fromLatin1(word.data(), static_cast<qsizetype>(word.size()));
    // Without both a note and a press there is no error to show.
    if (!outcome.note || !outcome.press) {
        return name;
    }
    // A negative number brings its own minus, so 31 gives " +31", -4 gives " -4" and 0 gives " 0".
    return name + (outcome.errorMs > 0 ? QStringLiteral(" +") : QStringLiteral(" ")) +
           QString::number(outcome.errorMs);
}

} // namespace zuvalo::gui
