#pragma once

#include "display/DXDraw.h"

#include <QRectF>

#include <functional>

class QPainter;

namespace zuvalo::gui {

// The test play's drawing surface: the game's stage (the previewer's size, pictures and columns)
// drawn by the note display at its own size, and shown scaled to the widget with its aspect
// kept, black around it. What the play adds over the stage (lit receptors, judgements, the
// combo, the progress) is painted by `paintOver` in the stage's own pixels. UI thread.
class TestPlayStage final : public display::TDXDraw {
    Q_OBJECT
public:
    static constexpr int kWidth = 464;
    static constexpr int kHeight = 452;

    explicit TestPlayStage(QWidget* parent = nullptr);

    int Width() const override { return kWidth; }
    int Height() const override { return kHeight; }

    // Where the stage is shown in the widget.
    QRectF stageRect() const;

    std::function<void(QPainter&)> paintOver;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace zuvalo::gui
