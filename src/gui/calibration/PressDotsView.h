#pragma once

#include "calibration/CalibrationRule.h"

#include <QWidget>

#include <optional>
#include <vector>

namespace zuvalo::gui {

// The presses of a calibration run, one dot each against its click: a row per click, the click
// itself the vertical line in the middle, late to the right, early to the left, out to 150 ms
// either way. The first presses (not counted) are grey, strays red rings at the edge; the
// median of a finished run is a line. Draws what it is given. UI thread.
class PressDotsView : public QWidget {
    Q_OBJECT
public:
    explicit PressDotsView(QWidget* parent = nullptr);

    void setPresses(const std::vector<calibration::PressOffset>& presses,
                    std::optional<double> medianMs);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double xForOffset(double offsetMs) const;
    double yForClick(int click) const;

    std::vector<calibration::PressOffset> m_presses;
    std::optional<double> m_medianMs;
};

} // namespace zuvalo::gui
