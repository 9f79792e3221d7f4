#include "gui/base/Drops.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace zuvalo::gui {

std::optional<QString> DroppedFile(const QMimeData* mime, const QStringList& suffixes) {
    if (mime == nullptr || !mime->hasUrls()) {
        return std::nullopt;
    }
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile()) {
            continue;
        }
        const QString path = url.toLocalFile();
        if (suffixes.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive)) {
            return path;
        }
    }
    return std::nullopt;
}

} // namespace zuvalo::gui
