/*
 * Resizes the labels marked for it, however deeply nested, and leaves the others alone.
 */
#include "gui/base/Forms.h"

#include <QLabel>

namespace zuvalo::gui {

void SizeLabelsToCaptions(QWidget& form) {
    for (QLabel* label : form.findChildren<QLabel*>()) {
        if (label->property("autoSize").toBool()) {
            label->adjustSize();
        }
    }
}

} // namespace zuvalo::gui
