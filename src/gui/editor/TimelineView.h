#pragma once

#include "editor/ChartEditor.h"
#include "editor/Timeline.h"
#include "media/Waveform.h"
#include "play/Judgement.h"

#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace zuvalo::gui {

struct LanesArea;

// The chart editor's timeline: draws the ruler, the waveform, the six lanes with their pictures,
// the notes, the selection and the play cursor as the Timeline maps them, and turns mouse input
// into the editor's selection and drag commands. UI thread.
class TimelineView : public QWidget {
    Q_OBJECT
public:
    TimelineView(editor::ChartEditor& editor, editor::Timeline& timeline,
                 QWidget* parent = nullptr);

    void setCursorMs(std::int32_t ms);
    std::int32_t cursorMs() const { return m_cursorMs; }
    // The punch-in's in and out points (none: not set), drawn across the lanes with the range
    // between them shaded.
    void setPunchRange(std::optional<std::int32_t> in, std::optional<std::int32_t> out);
    std::optional<std::int32_t> punchIn() const { return m_punchIn; }
    std::optional<std::int32_t> punchOut() const { return m_punchOut; }
    void setWaveform(std::shared_ptr<const Waveform> waveform);
    bool hasWaveform() const { return m_waveform != nullptr; }
    // The music's onsets (song ms, in time order; null: none), drawn as short marks at the
    // waveform's edge beside the lanes.
    void setOnsetMarks(std::shared_ptr<const std::vector<double>> onsetsMs);
    const std::vector<double>* onsetMarks() const { return m_onsetMarks.get(); }
    // The beat grid and the notes' distances from it, drawn when shown (at start) and the
    // chart has a tempo map.
    void setGridShown(bool shown);
    // Each note's last judgement in a test play (by note id; null: none), drawn beside it: a dot
    // in the judgement's colour, a cross for a miss. Shown or hidden as a whole (J).
    void setJudgementMarks(
        std::shared_ptr<const std::unordered_map<std::uint32_t, play::Judgement>> marks);
    void setJudgementMarksShown(bool shown);
    bool judgementMarksShown() const { return m_marksShown; }
    bool gridShown() const { return m_gridShown; }

    // A click on the ruler asks for the cursor there.
    std::function<void(std::int32_t ms)> onCursorRequested;
    // The selection or the notes changed by mouse (the title, ticks and status follow).
    std::function<void()> onEdited;
    // The view scrolled or zoomed by the wheel.
    std::function<void()> onViewChanged;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    enum class Gesture { None, Band, Drag };

    void paintRuler(QPainter& painter) const;
    void paintWaveform(QPainter& painter) const;
    void paintLanes(QPainter& painter) const;
    void paintNotes(QPainter& painter) const;
    void paintOnsetMarks(QPainter& painter) const;
    void paintPunchRange(QPainter& painter) const;
    void paintJudgementMarks(QPainter& painter, std::size_t first, std::size_t last) const;
    void edited();
    LanesArea lanesArea() const;

    editor::ChartEditor& m_editor;
    editor::Timeline& m_timeline;
    std::int32_t m_cursorMs = 0;
    std::optional<std::int32_t> m_punchIn;
    std::optional<std::int32_t> m_punchOut;
    std::shared_ptr<const Waveform> m_waveform;
    std::shared_ptr<const std::vector<double>> m_onsetMarks;
    bool m_gridShown = true;
    std::shared_ptr<const std::unordered_map<std::uint32_t, play::Judgement>> m_marks;
    bool m_marksShown = true;
    std::array<QPixmap, 6> m_pictures; // lane pictures as drawn in the header
    std::array<QPixmap, 6> m_notePictures;

    Gesture m_gesture = Gesture::None;
    QPoint m_pressAt;
    QPoint m_mouseAt;
    bool m_bandAdds = false;
    bool m_dragStarted = false;
};

} // namespace zuvalo::gui
