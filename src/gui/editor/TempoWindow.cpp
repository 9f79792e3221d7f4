/*
 * Shows the tempo segment in force at the cursor and edits the chart editor's tempo map from it.
 * refresh() copies the segment from the editor into the fields, and commitFields() writes the
 * fields back to that same segment, so m_segment has to match the map on show. Adding, removing
 * and using an alternative change the map directly. Each change the editor accepts ends in
 * edited(), which refreshes the window and then tells the owner. The alternatives come from
 * outside through setAlternatives() and stay until they are replaced.
 */
#include "gui/editor/TempoWindow.h"

#include "gui/base/ErrorBox.h"
#include "gui/editor/KeyName.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zuvalo::gui {
namespace {

using tempo::AlternativeKind;
using tempo::TempoSegment;

// The first beat ranges over a song and a little before it (ms).
constexpr double kEarliestBeatMs = -600'000.0;
// 24 hours, or 86'400'000 ms; the limit on the other side is ten minutes before zero.
constexpr double kLatestBeatMs = 24.0 * 3600'000.0;

QString Bpm(double bpm) {
    return QString::number(bpm, 'f', 3) + QStringLiteral(" BPM");
}

QString Seconds(double ms) {
    return QString::number(ms / 1000.0, 'f', 3) + QStringLiteral(" s");
}

// Four beats a bar go unsaid. Without first beats, a segment at 120 in 4 and one at 90 in 3 read
// "120.000 BPM then 90.000 BPM, 3 a bar".
QString SegmentsText(const std::vector<TempoSegment>& segments, bool firstBeats) {
    QStringList parts;
    for (const TempoSegment& segment : segments) {
        QString part = Bpm(segment.bpm);
        if (firstBeats) {
            part += QStringLiteral(", first beat at ") + Seconds(segment.beatMs);
        }
        if (segment.beatsPerBar != 4) {
            part += QStringLiteral(", %1 a bar").arg(segment.beatsPerBar);
        }
        parts << part;
    }
    return parts.join(QStringLiteral(" then "));
}

} // namespace

// Double and half tempo are told by their BPM alone, while the other kinds also give the first
// beat. A candidate leaves the switch and is introduced by where it was found.
QString AlternativeText(const tempo::TempoAlternative& alternative) {
    switch (alternative.kind) {
    case AlternativeKind::Double:
        return QStringLiteral("\u00d72: ") + SegmentsText(alternative.segments, false);
    case AlternativeKind::Half:
        return QStringLiteral("\u00d7\u00bd: ") + SegmentsText(alternative.segments, false);
    case AlternativeKind::HalfBeatLater:
        return QStringLiteral("Half a beat later: ") + SegmentsText(alternative.segments, true);
    case AlternativeKind::Candidate:
        break;
    }
    return (alternative.source == tempo::TempoSource::Notes ? QStringLiteral("From the notes: ")
                                                            : QStringLiteral("From the music: ")) +
           SegmentsText(alternative.segments, true);
}

TempoWindow::TempoWindow(editor::ChartEditor& editor, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_editor(editor) {
    setObjectName(QStringLiteral("Tempo"));
    setWindowTitle(QStringLiteral("Tempo"));
    m_where = new QLabel(this);
    m_where->setWordWrap(true);
    m_bpm = new QDoubleSpinBox(this);
    m_bpm->setObjectName(QStringLiteral("bpm"));
    m_bpm->setRange(tempo::kMinBpm, tempo::kMaxBpm);
    m_bpm->setDecimals(3);
    m_bpm->setSuffix(QStringLiteral(" BPM"));
    m_firstBeat = new QDoubleSpinBox(this);
    m_firstBeat->setObjectName(QStringLiteral("firstBeat"));
    m_firstBeat->setRange(kEarliestBeatMs, kLatestBeatMs);
    m_firstBeat->setDecimals(2);
    m_firstBeat->setSuffix(QStringLiteral(" ms"));
    m_beatsPerBar = new QSpinBox(this);
    m_beatsPerBar->setObjectName(QStringLiteral("beatsPerBar"));
    m_beatsPerBar->setRange(1, tempo::kMaxBeatsPerBar);
    // A value counts once it is entered (Enter, leaving the field, an arrow step), not per key.
    m_bpm->setKeyboardTracking(false);
    m_firstBeat->setKeyboardTracking(false);
    m_beatsPerBar->setKeyboardTracking(false);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Tempo:"), m_bpm);
    form->addRow(QStringLiteral("&First beat:"), m_firstBeat);
    form->addRow(QStringLiteral("&Beats per bar:"), m_beatsPerBar);

    m_add = new QPushButton(QStringLiteral("&Add Segment at Cursor"), this);
    m_add->setObjectName(QStringLiteral("addSegment"));
    m_remove = new QPushButton(QStringLiteral("&Remove Segment"), this);
    m_remove->setObjectName(QStringLiteral("removeSegment"));
    auto* segmentButtons = new QHBoxLayout;
    segmentButtons->addWidget(m_add);
    segmentButtons->addWidget(m_remove);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("alternatives"));
    m_list->setAccessibleName(QStringLiteral("Alternatives"));
    m_use = new QPushButton(QStringLiteral("&Use Alternative"), this);
    m_use->setObjectName(QStringLiteral("useAlternative"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_where);
    layout->addLayout(form);
    layout->addLayout(segmentButtons);
    layout->addWidget(new QLabel(QStringLiteral("Alternatives from the last search (%1):")
                                     .arg(KeyName(editor::KeyOf("edit.findTempo"))),
                                 this));
    layout->addWidget(m_list, 1);
    layout->addWidget(m_use);

    for (QDoubleSpinBox* field : {m_bpm, m_firstBeat}) {
        // valueChanged also fires when code sets a value, which is why refresh() blocks the
        // signals while it fills the fields.
        connect(field, &QDoubleSpinBox::valueChanged, this, [this] { commitFields(); });
    }
    connect(m_beatsPerBar, &QSpinBox::valueChanged, this, [this] { commitFields(); });
    connect(m_add, &QPushButton::clicked, this, [this] { Guarded([this] { addSegment(); }); });
    connect(m_remove, &QPushButton::clicked, this,
            [this] { Guarded([this] { removeSegment(); }); });
    connect(m_use, &QPushButton::clicked, this, [this] { Guarded([this] { useAlternative(); }); });
    // Activating a row, by Enter or a double click for instance, does the same as the button.
    connect(m_list, &QListWidget::itemActivated, this,
            [this] { Guarded([this] { useAlternative(); }); });
    // Both calls touch the buttons, fields and list, so they wait until all of them exist. The
    // cursor counts as 0 until the owner's first refresh.
    setAlternatives({});
    refresh(0);
}

// Row i of the list stands for m_alternatives[i], which useAlternative() relies on, so the two are
// always replaced together.
void TempoWindow::setAlternatives(std::vector<tempo::TempoAlternative> alternatives) {
    m_alternatives = std::move(alternatives);
    m_list->clear();
    for (const tempo::TempoAlternative& alternative : m_alternatives) {
        m_list->addItem(AlternativeText(alternative));
    }
    if (m_alternatives.empty()) {
        m_list->addItem(QStringLiteral("None yet"));
        // Without flags the placeholder row can be neither selected nor activated.
        m_list->item(0)->setFlags(Qt::NoItemFlags);
    } else {
        m_list->setCurrentRow(0);
    }
    m_use->setEnabled(!m_alternatives.empty());
}

void TempoWindow::refresh(std::int32_t cursorMs) {
    m_cursorMs = cursorMs;
    const tempo::TempoMap& map = m_editor.tempoMap();
    const bool any = !map.empty();
    for (QWidget* field : std::initializer_list<QWidget*>{m_bpm, m_firstBeat, m_beatsPerBar}) {
        field->setEnabled(any);
    }
    m_remove->setEnabled(any);
    if (!any) {
        // Remembering the empty map makes the next real map differ from it, so the fields are
        // filled again then.
        m_shown = map;
        m_where->setText(QStringLiteral("No tempo map yet: find one with %1, or add a segment at "
                                        "the cursor (%2).")
                             .arg(KeyName(editor::KeyOf("edit.findTempo")), Seconds(cursorMs)));
        return;
    }
    const std::size_t index = map.segmentIndexAt(cursorMs);
    // True when the cursor merely moved within the segment already shown; the text above the
    // fields is still brought up to date.
    const bool same = index == m_segment && map == m_shown;
    m_segment = index;
    m_shown = map;
    const TempoSegment& segment = map.segments()[m_segment];
    m_where->setText(QStringLiteral("Segment %1 of %2, in force at the cursor (%3).")
                         .arg(m_segment + 1)
                         .arg(map.segments().size())
                         .arg(Seconds(cursorMs)));
    if (same) {
        return; // a field being typed into keeps what it has
    }
    // Unblocked, the first setValue() would run commitFields() at once and write the new BPM
    // together with the old first beat and beats per bar into the chart.
    const QSignalBlocker bpm(m_bpm);
    const QSignalBlocker firstBeat(m_firstBeat);
    const QSignalBlocker beats(m_beatsPerBar);
    m_bpm->setValue(segment.bpm);
    m_firstBeat->setValue(segment.beatMs);
    m_beatsPerBar->setValue(segment.beatsPerBar);
}

// The three fields are written as one segment, whichever of them changed. m_segment is the segment
// last shown by refresh(), so an edit goes to the one the user sees.
void TempoWindow::commitFields() {
    if (m_editor.tempoMap().empty()) {
        return;
    }
    const TempoSegment segment{m_firstBeat->value(), m_bpm->value(), m_beatsPerBar->value()};
    if (m_editor.setTempoSegment(m_segment, segment)) {
        edited();
    }
}

void TempoWindow::addSegment() {
    // An empty map has no segment to split, so a new map of one segment is made with its first
    // beat at the cursor and 4 beats a bar; with the cursor at 1500 the first beat is at 1500 ms.
    const bool changed = m_editor.tempoMap().empty()
                             ? m_editor.setTempoMap(tempo::TempoMap(
                                   {{static_cast<double>(m_cursorMs), kNewMapBpm, 4}}))
                             : m_editor.addTempoSegmentAt(m_cursorMs);
    if (changed) {
        edited();
    }
}

void TempoWindow::removeSegment() {
    // Goes by the cursor that refresh() last stored, the same one that chose the segment on show.
    if (m_editor.removeTempoSegmentAt(m_cursorMs)) {
        edited();
    }
}

void TempoWindow::useAlternative() {
    const int row = m_list->currentRow();
    // The row is -1 when nothing is current, and the placeholder's row 0 fails the size test
    // because there are no alternatives behind it.
    if (row < 0 || static_cast<std::size_t>(row) >= m_alternatives.size()) {
        return;
    }
    // The list keeps its alternatives, so another can be tried afterwards.
    if (m_editor.setTempoMap(
            tempo::TempoMap(m_alternatives[static_cast<std::size_t>(row)].segments))) {
        edited();
    }
}

void TempoWindow::edited() {
    // Comes before the callback so that the fields and m_segment already fit the new map when the
    // owner reacts.
    refresh(m_cursorMs);
    if (onEdited) {
        onEdited();
    }
}

} // namespace zuvalo::gui
