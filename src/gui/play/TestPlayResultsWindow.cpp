/*
 * Shows a finished play's results and lets them be judged again under other settings. The
 * constructor fills the controls from the run and connects them, and a change of window set or
 * offset goes through judge, which reads the controls with settings, recomputes m_judged and
 * m_stats, refreshes labels, charts and the move button, and then calls onJudged. The run's notes
 * and presses are the source every time, so results do not build on earlier ones.
 */
#include "gui/play/TestPlayResultsWindow.h"

#include "gui/base/ErrorBox.h"
#include "gui/play/JudgementLook.h"
#include "gui/play/ResultsCharts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zuvalo::gui {
namespace {

QString SignedMs(double ms, int decimals) {
    // A negative number brings its own minus and zero gets no sign: 12 with no decimals gives "+12
    // ms".
    return (ms > 0 ? QStringLiteral("+") : QString()) + QString::number(ms, 'f', decimals) +
           QStringLiteral(" ms");
}

QString Latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

TestPlayResultsWindow::TestPlayResultsWindow(Run run, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_run(std::move(run))
    , m_windowSet(new QComboBox(this))
    , m_offset(new QCheckBox(this))
    , m_counts(new QLabel(this))
    , m_errors(new QLabel(this))
    , m_histogram(new ErrorHistogram(this))
    , m_scatter(new ErrorScatter(this))
    , m_move(new QPushButton(this)) {
    setWindowTitle(QStringLiteral("Test Play Results"));
    // Closing hides the window without deleting it, so the results can still be read afterwards.
    setAttribute(Qt::WA_DeleteOnClose, false);
    for (const play::WindowSet& set : play::WindowSets()) {
        m_windowSet->addItem(Latin1(set.name));
    }
    const int chosen = m_windowSet->findText(QString::fromStdString(m_run.windowSet));
    // A set name that is not in the list falls back to the first set.
    m_windowSet->setCurrentIndex(chosen >= 0 ? chosen : 0);
    m_offset->setText(
        QStringLiteral("Take my offset off (%1)").arg(SignedMs(m_run.keptOffsetMs, 0)));
    m_offset->setChecked(m_run.offsetOn && m_run.keptOffsetMs != 0);
    m_offset->setEnabled(m_run.keptOffsetMs != 0);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Windows:"), this));
    top->addWidget(m_windowSet);
    top->addWidget(m_offset);
    top->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_counts);
    layout->addWidget(m_errors);
    layout->addWidget(new QLabel(QStringLiteral("Errors (4 ms bins, the windows behind):"), this));
    layout->addWidget(m_histogram, 1);
    layout->addWidget(
        new QLabel(QStringLiteral("Each note's error over the song, on its note density:"), this));
    layout->addWidget(m_scatter, 1);
    auto* bottom = new QHBoxLayout;
    if (!m_run.keptPath.empty()) {
        auto* kept =
            new QLabel(QStringLiteral("Kept as %1")
                           .arg(QDir::toNativeSeparators(QString::fromStdString(m_run.keptPath))),
                       this);
        kept->setTextInteractionFlags(Qt::TextSelectableByMouse);
        bottom->addWidget(kept, 1);
    } else {
        bottom->addStretch(1);
    }
    bottom->addWidget(m_move);
    layout->addLayout(bottom);
    resize(620, 520);

    connect(m_windowSet, &QComboBox::currentIndexChanged, this, GuardedSlot([this] { judge(); }));
    connect(m_offset, &QCheckBox::toggled, this, GuardedSlot([this] { judge(); }));
    connect(m_move, &QPushButton::clicked, this, GuardedSlot([this] {
                // m_moved is set after onMove returns, so a throw leaves the button usable;
                // without a handler a click changes nothing.
                if (onMove && m_stats.moveByMs != 0 && !m_moved) {
                    onMove(m_stats.moveByMs);
                    m_moved = true; // once: the play's errors were measured before the move
                    m_move->setEnabled(false);
                }
            }));
    // This first judging runs before a caller can set onJudged, so its result is to be read
    // through judged().
    judge();
}

play::JudgeSettings TestPlayResultsWindow::settings() const {
    const play::WindowSet* set = play::WindowSetNamed(m_windowSet->currentText().toStdString());
    // An unknown set name falls back to the first set, as in the constructor, and an unticked box
    // hands over an offset of 0.
    return play::JudgeSettings{set != nullptr ? *set : play::WindowSets().front(), m_run.rate,
                               m_offset->isChecked() ? m_run.keptOffsetMs : 0};
}

void TestPlayResultsWindow::judge() {
    const play::JudgeSettings judging = settings();
    m_judged = play::JudgeRun(m_run.notes, m_run.presses, judging, m_run.endedAtMs);
    // Both calls get the same settings object, so statistics and judgements cannot come from
    // different windows.
    m_stats = play::StatsOf(m_run.notes, m_judged, judging);
    QStringList counts;
    for (std::size_t j = 0; j < play::kJudgementCount; ++j) {
        const auto judgement = static_cast<play::Judgement>(j);
        counts << QStringLiteral("<span style='color:%1'>%2</span> %3")
                      .arg(JudgementColour(judgement).name(),
                           Latin1(play::JudgementName(judgement)))
                      .arg(m_stats.counts.at(j));
    }
    if (m_stats.notReached > 0) {
        counts << QStringLiteral("not reached %1").arg(m_stats.notReached);
    }
    m_counts->setText(counts.join(QStringLiteral(" &nbsp; ")));
    if (m_stats.meanMs) {
        // The mean alone is tested, so StatsOf must set the median and the deviation whenever it
        // sets the mean.
        m_errors->setText(
            QStringLiteral("Mean %1 · median %2 · standard deviation %3")
                .arg(SignedMs(*m_stats.meanMs, 1), SignedMs(*m_stats.medianMs, 1),
                     QString::number(*m_stats.stdDevMs, 'f', 1) + QStringLiteral(" ms")));
    } else {
        m_errors->setText(QStringLiteral("No note was hit: there are no errors to measure."));
    }
    m_histogram->setStats(m_stats);
    m_scatter->setStats(m_stats);
    m_move->setText(
        QStringLiteral("Move the chart by the median (%1)").arg(SignedMs(m_stats.moveByMs, 0)));
    // Judging again does not bring the button back once the chart has been moved.
    m_move->setEnabled(m_stats.moveByMs != 0 && !m_moved);
    if (onJudged) {
        onJudged(m_judged);
    }
}

// The counts come with their HTML spans, since a label's text is returned as it was set.
QString TestPlayResultsWindow::summaryText() const {
    return m_counts->text() + QLatin1Char('\n') + m_errors->text();
}

} // namespace zuvalo::gui
