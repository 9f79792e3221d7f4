#pragma once

#include "base/Error.h"
#include "stepdata/Lanes.h"

#include <QString>
#include <QVariant>
#include <QWidget>

#include <array>
#include <cstddef>
#include <string>

namespace zuvalo::gui {

// What the windows' forms (the Designer files beside each window) leave to be done once the
// window font is set: every label whose "autoSize" property is true takes the size of its
// caption, as it is then.
void SizeLabelsToCaptions(QWidget& form);

// The form's widgets of type `Widget` that belong to a lane, by their "lane" property (the lane's
// step letter), in the order of the lane table. Throws Error when a lane has none or two.
template <typename Widget> std::array<Widget*, kLanes.size()> WidgetsByLane(const QWidget& form) {
    std::array<Widget*, kLanes.size()> widgets{};
    for (Widget* widget : form.findChildren<Widget*>()) {
        const QVariant letter = widget->property("lane");
        if (!letter.isValid()) {
            continue;
        }
        const Lane* lane = LaneForLetter(letter.toString().toStdString());
        const auto index = static_cast<std::size_t>(lane == nullptr ? -1 : lane - kLanes.data());
        if (lane == nullptr || widgets[index] != nullptr) {
            throw Error("The window's form gives " + widget->objectName().toStdString() +
                        " the lane \"" + letter.toString().toStdString() +
                        "\", which is no lane or taken");
        }
        widgets[index] = widget;
    }
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        if (widgets[i] == nullptr) {
            throw Error(std::string("The window's form has nothing for lane ") + kLanes[i].letter);
        }
    }
    return widgets;
}

} // namespace zuvalo::gui
