#pragma once

#include "editor/ChartEditor.h"
#include "tempo/TempoChoice.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace zuvalo::gui {

// How the tempo window lists an alternative: "×2: 256 BPM", "Half a beat later: first beat at
// 1.234 s", "From the notes: 127.98 BPM", with " then ..." for a second segment.
QString AlternativeText(const tempo::TempoAlternative& alternative);

// The tempo window ("Tempo", Ctrl+T): the segment of the tempo map at the cursor (its tempo in
// BPM, its first beat in ms, beats per bar), adding or removing a segment at the cursor, and the
// alternatives the last search for the tempo found. Every change is one undo step of the
// editor's. Not modal; UI thread.
class TempoWindow : public QWidget {
    Q_OBJECT
public:
    // The tempo a map started by Add Segment has (BPM) when there is no map yet.
    static constexpr double kNewMapBpm = 120.0;

    TempoWindow(editor::ChartEditor& editor, QWidget* parent = nullptr);

    // The alternatives offered (from the last search; none: the list says so).
    void setAlternatives(std::vector<tempo::TempoAlternative> alternatives);
    // Shows the map's segment at `cursorMs`, after the map or the cursor changed. The fields
    // being typed into are left alone while the map is the same.
    void refresh(std::int32_t cursorMs);

    // The map changed here (the editor's window follows it).
    std::function<void()> onEdited;

private:
    // The fields as a segment replace the one at the cursor.
    void commitFields();
    void addSegment();
    void removeSegment();
    void useAlternative();
    void edited();

    editor::ChartEditor& m_editor;
    std::vector<tempo::TempoAlternative> m_alternatives;
    std::int32_t m_cursorMs = 0;
    std::size_t m_segment = 0;
    tempo::TempoMap m_shown; // the map the fields were last filled from
    QLabel* m_where;
    QDoubleSpinBox* m_bpm;
    QDoubleSpinBox* m_firstBeat;
    QSpinBox* m_beatsPerBar;
    QPushButton* m_add;
    QPushButton* m_remove;
    QListWidget* m_list;
    QPushButton* m_use;
};

} // namespace zuvalo::gui
