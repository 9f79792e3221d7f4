#pragma once

#include "editor/Overview.h"

#include <QWidget>

#include <cstdint>
#include <functional>

namespace zuvalo::editor {
class ChartEditor;
class Playback;
class Timeline;
} // namespace zuvalo::editor

namespace zuvalo::gui {

// The strip along the chart editor's right edge: the whole song top to bottom, each row's notes
// as a bar (editor::Overview), the part the timeline shows outlined. A click or a drag there
// scrolls the timeline to centre that time, then calls onViewMoved. UI thread.
class OverviewStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 48;    // pixels
    static constexpr int kRowHeight = 2; // pixels a row of the model

    OverviewStrip(const editor::ChartEditor& editor, editor::Timeline& timeline,
                  const editor::Playback& playback, QWidget* parent);

    std::function<void()> onViewMoved;

    // The model as last drawn (rebuilt when the notes, the song's end or the height change).
    const editor::Overview& model();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void moveTo(double y);

    const editor::ChartEditor& m_editor;
    editor::Timeline& m_timeline;
    const editor::Playback& m_playback;
    editor::Overview m_model;
    std::uint64_t m_revision = 0;
    std::int32_t m_endMs = 0;
    int m_rows = 0; // 0: not built yet
};

} // namespace zuvalo::gui
