#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QMimeData;

namespace zuvalo::gui {

// The first local file among the dragged URLs whose name ends in one of `suffixes`, as a full
// path; nothing when none does (remote URLs and text are never taken).
std::optional<QString> DroppedFile(const QMimeData* mime, const QStringList& suffixes);

} // namespace zuvalo::gui
