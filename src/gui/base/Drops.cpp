/*
 * Picks a usable file out of a drag and hands it over at the drop. The constructor hooks an event
 * filter onto the window, and eventFilter then runs the same DroppedFile test at enter, move and
 * drop. Nothing is remembered between these events, so the answer from `accepting` may change
 * while the drag is still under way.
 */
#include "gui/base/Drops.h"

#include "gui/base/ErrorBox.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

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
        // QFileInfo takes the part after the last dot, without the dot, so the suffixes are stored
        // as "mp3", not ".mp3". Given a.txt, b.MP3 and c.mp3, the result is b.MP3.
        if (suffixes.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive)) {
            return path;
        }
    }
    return std::nullopt;
}

FileDropFilter::FileDropFilter(QWidget& window, QStringList suffixes, Dropped dropped,
                               std::function<bool()> accepting)
    : QObject(&window)
    , m_window(window)
    , m_suffixes(std::move(suffixes))
    , m_dropped(std::move(dropped))
    , m_accepting(std::move(accepting)) {
    window.setAcceptDrops(true);
    window.installEventFilter(this);
}

bool FileDropFilter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched != &m_window ||
        (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)) {
        return false;
    }
    auto& drop = static_cast<QDropEvent&>(*event);
    const std::optional<QString> file =
        !m_accepting || m_accepting() ? DroppedFile(drop.mimeData(), m_suffixes) : std::nullopt;
    if (file) {
        drop.acceptProposedAction();
        if (type == QEvent::Drop) {
            Guarded([&] { m_dropped(*file); });
        }
    }
    // True even for a refused drag: the window's own drag handlers do not see these three events.
    return true;
}

} // namespace zuvalo::gui
