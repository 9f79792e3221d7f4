#pragma once

#include <QMessageBox>

#include <memory>

class QWidget;

namespace zuvalo::gui {

// The application's modal box: the application title as its caption, `icon` beside the text
// (QMessageBox::NoIcon for none), and one "OK" button without an icon of its own, pressed also
// by Enter and Escape. The caller runs it (exec()); UI thread only.
std::unique_ptr<QMessageBox> MakeApplicationBox(QMessageBox::Icon icon, const QString& text,
                                                QWidget* parent);

} // namespace zuvalo::gui
