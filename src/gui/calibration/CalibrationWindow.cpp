/*
 * Wires keys, a timer and three display widgets to a calibration run. The click track is written
 * to a temporary folder on construction; Space starts the run and the ticker, and further presses
 * go to the run with the song position they fell on. The ticker notices the end of the run, and
 * refresh redraws everything from the run's state. An Error on the way is kept as text in
 * m_problem and shown in place of the run's status.
 */
#include "gui/calibration/CalibrationWindow.h"

#include "base/Error.h"
#include "base/EventStamp.h"
#include "calibration/ClickTrack.h"
#include "gui/base/KeyCodes.h"
#include "gui/calibration/PressDotsView.h"
#include "gui/editor/KeyName.h"
#include "stepdata/Lanes.h"

#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace zuvalo::gui {
namespace {

// How often the run looks whether the last click is past, in ms.
constexpr int kTickMs = 20;

} // namespace

// Rounds to the nearest whole millisecond, halves away from zero: 22.5 gives "+23 ms". The sign is
// tested after rounding, so 0.4 gives "0 ms" without a plus.
QString OffsetText(double offsetMs) {
    const long whole = std::lround(offsetMs);
    return (whole > 0 ? QStringLiteral("+%1 ms") : QStringLiteral("%1 ms")).arg(whole);
}

CalibrationWindow::CalibrationWindow(std::unique_ptr<MediaPlayer> player,
                                     calibration::CalibrationRun::Keep keep,
                                     std::optional<double> keptOffsetMs, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_player(std::move(player))
    , m_trackPath(
          QFile::encodeName(m_trackFolder.filePath(QStringLiteral("clicks.wav"))).toStdString())
    , m_keptOffsetMs(keptOffsetMs) {
    setWindowTitle(QStringLiteral("Calibration"));
    // The run works on the player and the track path, so both are members declared before it and
    // outlive it.
    m_run = std::make_unique<calibration::CalibrationRun>(
        *m_player, m_trackPath, [this, keep = std::move(keep)](double offsetMs) {
            // When the settings could not be written, the offset shown stays the earlier one.
            if (!keep(offsetMs)) {
                return false;
            }
            m_keptOffsetMs = offsetMs;
            return true;
        });

    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        QStringLiteral("Your own lateness: press with the clicks as you would with the music. "
                       "The result can be taken off a take (--apply-offset) or off a "
                       "selection in the chart editor (%1).")
            .arg(KeyName(editor::KeyOf("edit.applyOffset"))),
        this);
    intro->setWordWrap(true);
    m_view = new PressDotsView(this);
    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    m_kept = new QLabel(this);
    layout->addWidget(intro);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_status);
    layout->addWidget(m_kept);
    // The window itself must be able to take the focus, or its key events would not arrive.
    setFocusPolicy(Qt::StrongFocus);

    m_ticker.setInterval(kTickMs);
    connect(&m_ticker, &QTimer::timeout, this, [this] { tick(); });
    // Written now, so that Space starts the clicks at once.
    writeTrack();
    refresh();
}

// A window can be destroyed without a close event, so the run is cancelled here too, while the
// player still exists.
CalibrationWindow::~CalibrationWindow() {
    m_ticker.stop();
    m_run->cancel();
}

QString CalibrationWindow::statusText() const {
    return m_status->text();
}

void CalibrationWindow::keyPressEvent(QKeyEvent* event) {
    calibrationKey(*event);
}

void CalibrationWindow::calibrationKey(const QKeyEvent& event) {
    using State = calibration::CalibrationRun::State;
    // A held key counts once. Otherwise the Space that starts the clicks would go on to register
    // presses by repeating.
    if (event.isAutoRepeat()) {
        return;
    }
    const int key = event.key();
    const bool lane = LaneForKey(VirtualKeyCode(event)) != nullptr;
    // Space has two meanings: a press while the clicks play, a start at other times. Lane keys
    // count only while playing.
    if (m_run->state() == State::Playing && (key == Qt::Key_Space || lane)) {
        // First of all: the song position at the key's own instant.
        m_run->press(m_player->positionAt(EventInstantNow(event.timestamp())));
        refresh();
        return;
    }
    switch (key) {
    case Qt::Key_Space:
        start();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_run->accept()) {
            close();
        }
        refresh();
        break;
    case Qt::Key_Escape:
        close();
        break;
    default:
        break;
    }
}

void CalibrationWindow::closeEvent(QCloseEvent* event) {
    m_ticker.stop();
    m_run->cancel();
    QWidget::closeEvent(event);
}

// Failure leaves m_trackWritten false, so the next start tries again. Only Error is caught; other
// exceptions pass through.
void CalibrationWindow::writeTrack() {
    try {
        if (!m_trackFolder.isValid()) {
            throw Error("There is no folder for the click track: " +
                        m_trackFolder.errorString().toStdString());
        }
        calibration::WriteClickTrack(m_trackPath);
        m_trackWritten = true;
        m_problem.clear();
    } catch (const Error& error) {
        m_problem = QString::fromStdString(error.what());
    }
}

void CalibrationWindow::start() {
    // If this second attempt fails too, nothing is started and refresh shows the reason.
    if (!m_trackWritten) {
        writeTrack();
    }
    try {
        if (m_trackWritten) {
            m_run->start();
            m_problem.clear();
            // Reached only when the run started without throwing, so the ticker does not run for
            // clicks that never began.
            m_ticker.start();
        }
    } catch (const Error& error) {
        m_problem = QString::fromStdString(error.what());
    }
    refresh();
}

void CalibrationWindow::tick() {
    m_run->tick();
    // Presses refresh the window themselves, so a tick redraws only once the run has stopped
    // playing.
    if (m_run->state() != calibration::CalibrationRun::State::Playing) {
        m_ticker.stop();
        refresh();
    }
}

void CalibrationWindow::refresh() {
    const auto& result = m_run->result();
    // A result without counted presses has no median to draw, so the view is given none.
    m_view->setPresses(m_run->presses(), result && result->counted > 0
                                             ? std::optional<double>(result->offsetMs)
                                             : std::nullopt);
    m_status->setText(m_problem.isEmpty() ? QString::fromStdString(m_run->statusText())
                                          : m_problem);
    m_kept->setText(m_keptOffsetMs
                        ? QStringLiteral("Your offset now: %1").arg(OffsetText(*m_keptOffsetMs))
                        : QStringLiteral("No offset kept yet."));
}

} // namespace zuvalo::gui
