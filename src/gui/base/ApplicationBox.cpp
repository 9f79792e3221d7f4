#include "gui/base/ApplicationBox.h"

#include "base/ProgramInfo.h"
#include "gui/base/ErrorBox.h"

#include <QAbstractButton>
#include <QIcon>

namespace zuvalo::gui {

std::unique_ptr<QMessageBox> MakeApplicationBox(QMessageBox::Icon icon, const QString& text,
                                                QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(icon, QString::fromLatin1(kApplicationTitle), text,
                                             QMessageBox::Ok, parent);
    box->setDefaultButton(QMessageBox::Ok);
    box->setEscapeButton(QMessageBox::Ok);
    // Some desktop styles put a check mark on a standard OK button; this box shows none.
    box->button(QMessageBox::Ok)->setIcon(QIcon());
    return box;
}

} // namespace zuvalo::gui
