#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QMimeData;
class QWidget;

namespace zuvalo::gui {

// The first local file among the dragged URLs whose name ends in one of `suffixes`, as a full
// path; nothing when none does (remote URLs and text are never taken).
std::optional<QString> DroppedFile(const QMimeData* mime, const QStringList& suffixes);

// Takes files dragged onto a window: a drag that carries a file ending in one of `suffixes` is
// accepted while `accepting` says so (always, when not given), and at the drop that file's full
// path goes to `dropped`, through Guarded. Anything else is refused. It is made a child of the
// window, which it lets accept drops.
class FileDropFilter : public QObject {
public:
    using Dropped = std::function<void(const QString& file)>;

    FileDropFilter(QWidget& window, QStringList suffixes, Dropped dropped,
                   std::function<bool()> accepting = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_window;
    QStringList m_suffixes;
    Dropped m_dropped;
    std::function<bool()> m_accepting;
};

} // namespace zuvalo::gui
