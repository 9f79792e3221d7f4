#pragma once

#include "play/Judge.h"

#include <QColor>
#include <QString>

namespace zuvalo::gui {

// The colour a judgement is shown in: the test play, its results and the editor's marks.
QColor JudgementColour(play::Judgement judgement);

// What the test play shows of an outcome: "Great +31", "Perfect -4", "Miss" (never pressed),
// "Miss +150" (pressed too far off), "Stray".
QString OutcomeText(const play::Outcome& outcome);

} // namespace zuvalo::gui
