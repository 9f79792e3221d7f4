/*
 * Runs a test play in its own window, joining TestPlay, which supplies the notes, song time and
 * combo, to a stage of sprites. The window hands itself to TestPlay as its view and passes it lane
 * presses with their instants. releaseNote makes a sprite for a note, frame places the flying ones
 * by song time, and paintOver adds lit lanes, judgement, combo, progress and notice. Lit lanes and
 * judgements are stored as instants on m_clock and fade or lapse by age when painted.
 */
#include "gui/play/TestPlayWindow.h"

#include "AssetPaths.h"
#include "base/EventStamp.h"
#include "display/Pictures.h"
#include "gui/base/ErrorBox.h"
#include "gui/base/KeyCodes.h"
#include "gui/play/JudgementLook.h"
#include "gui/play/TestPlayStage.h"
#include "play/Schedule.h"
#include "stepdata/Lanes.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace zuvalo::gui {
namespace {

constexpr double kJudgementRow = 96; // the judgement's baseline, under the receptors
constexpr double kComboRow = 124;

} // namespace

TestPlayWindow::TestPlayWindow(MediaPlayer& player, const std::string& playsFolder,
                               display::FrameClock::Source frames, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_stage(new TestPlayStage(this))
    , m_frames(frames) {
    setWindowTitle(QStringLiteral("Test Play"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stage);
    resize(TestPlayStage::kWidth * 3 / 2, TestPlayStage::kHeight * 3 / 2);

    display::BindNoteWindow(noteWindow());
    m_stage->onError = [](const std::exception& error) {
        ReportError(error);
    };
    m_stage->OnInitialize = [this] {
        stageReady();
    };
    m_stage->paintOver = [this](QPainter& painter) {
        paintOver(painter);
    };
    Guarded([&] {
        display::LoadWindowPictures(m_images, QString::fromLatin1(assets::kPreviewerBackgroundPath),
                                    QString::fromLatin1(assets::kLanePictureFolder));
    });
    m_frameTimer.ActiveOnly = false; // the play goes on while another window has the focus
    m_frameTimer.OnTimer = [this](int) {
        frame();
    };
    m_frames.setErrorHandler([](const std::exception& error) { ReportError(error); });
    m_frames.add(m_frameTimer);
    m_frameTimer.SetEnabled(false);

    if (!playsFolder.empty()) {
        play::PlayLog::Options options;
        options.folder = playsFolder;
        options.wallClock = [] {
            return std::chrono::system_clock::now();
        };
        m_log = std::make_unique<play::PlayLog>(std::move(options));
    }
    play::TestPlayView& view = *this;
    // TestPlay gets the log as a plain pointer, null when there is no plays folder, so m_log must
    // outlive m_play.
    m_play = std::make_unique<play::TestPlay>(view, player, m_clock, m_tick, m_log.get());
    // Wraps the handler m_tick holds once TestPlay has been built; one assigned later would run
    // without the guard.
    m_tick.OnTimer = GuardedSlot(m_tick.OnTimer);
}

TestPlayWindow::~TestPlayWindow() {
    m_play.reset(); // stops the music if still playing, keeps what was played
    Guarded([this] { m_stage->finalize(); });
}

display::NoteWindow TestPlayWindow::noteWindow() {
    return {*m_stage, m_images, m_sprites, m_frameTimer, m_lastSprite};
}

// Shows the window and readies the stage before the play starts, since notes become sprites on it.
// The closing frame() places and draws the first state without waiting for the timer.
void TestPlayWindow::start(play::TestPlayRequest request) {
    show();
    raise();
    activateWindow();
    m_stage->setFocus();
    if (!m_stage->initialized()) {
        m_stage->initialize();
    }
    // Indices refer to the notes of one play, so the old table goes before the new play can
    // release notes.
    m_noteSprites.clear();
    m_play->start(std::move(request));
    m_frameTimer.SetEnabled(true);
    frame();
}

// The receptors, in the previewer's order and columns, and the row notes start from.
void TestPlayWindow::stageReady() {
    for (const char letter : kReceptorOrder) {
        const Lane* lane = LaneForLetter(std::string_view(&letter, 1));
        display::TMySprite& receptor =
            display::CreateReceptorSprite(noteWindow(), lane->previewerPicture, lane->previewerX);
        // Stored by the lane's place in kLanes, not by receptor order, to match the lane numbers
        // used by lightLane and paintOver; lane must point into kLanes.
        m_receptors.at(static_cast<std::size_t>(lane - kLanes.data())) = &receptor;
    }
}

// index is the note's place in m_play->notes(). The sprite is entered twice: in m_noteSprites, for
// showJudgement to find it by note, and in m_flying, for frame to move it.
void TestPlayWindow::releaseNote(std::size_t index) {
    const play::PlayNote& note = m_play->notes().at(index);
    const Lane& lane = kLanes.at(static_cast<std::size_t>(note.lane));
    display::TMySprite& sprite = display::CreateNoteSprite(
        noteWindow(), lane.previewerPicture, lane.previewerX, display::RowBelowSurface);
    sprite.SetSpeedY(0); // placed by song time at every frame, not moved frame by frame
    m_startRow = sprite.Y();
    // Grows without shrinking and fills gaps with null: index 5 on an empty table gives six
    // entries, five of them left null.
    m_noteSprites.resize(std::max(m_noteSprites.size(), index + 1), nullptr);
    m_noteSprites[index] = &sprite;
    m_flying.push_back(Flying{index, &sprite});
}

void TestPlayWindow::frame() {
    const double now = m_play->songMsNow();
    const auto& notes = m_play->notes();
    // The predicate also moves the sprites: those hidden by a press or gone above the top leave
    // the list, the others get their new row. A 40 pixel high sprite stays at y -40 and is dropped
    // at -41.
    std::erase_if(m_flying, [&](const Flying& flying) {
        const double y = play::NoteRow(notes[flying.note].timeMs, now, m_startRow);
        if (!flying.sprite->Visible() || y < -flying.sprite->Height()) {
            flying.sprite->SetVisible(false);
            return true;
        }
        flying.sprite->SetY(y);
        return false;
    });
    if (m_stage->initialized()) {
        display::FrameTick(noteWindow());
    }
}

void TestPlayWindow::lightLane(int lane) {
    m_litAt.at(static_cast<std::size_t>(lane)) = m_clock.now();
    m_stage->update();
}

void TestPlayWindow::showJudgement(const play::Outcome& outcome) {
    // A stray leaves the last judgement on show.
    if (outcome.judgement == play::Judgement::Stray) {
        return;
    }
    m_judgement = OutcomeText(outcome);
    m_judgementColour = JudgementColour(outcome.judgement);
    m_judgementAt = m_clock.now();
    // A miss can have a press too, one too far off; its note stays in flight.
    const bool hit = outcome.press && outcome.judgement != play::Judgement::Miss;
    // The sprite is hidden here and leaves m_flying at the next frame(); a note without a sprite
    // is passed over.
    if (hit && outcome.note && *outcome.note < m_noteSprites.size() &&
        m_noteSprites[*outcome.note] != nullptr) {
        m_noteSprites[*outcome.note]->SetVisible(false); // taken by the press
    }
    m_stage->update();
}

void TestPlayWindow::notice(const std::string& text) {
    m_notice = QString::fromStdString(text);
    m_stage->update();
}

void TestPlayWindow::ended() {
    m_frameTimer.SetEnabled(false);
    frame();
    // After the tick or the key that ended it has returned.
    QTimer::singleShot(0, this, [this] {
        // Runs from the event loop with this window as context, so it is dropped if the window is
        // destroyed first; onEnded is looked up at that moment.
        if (onEnded) {
            Guarded(onEnded);
        }
    });
}

double TestPlayWindow::msSince(std::chrono::nanoseconds instant) const {
    return std::chrono::duration<double, std::milli>(m_clock.now() - instant).count();
}

QString TestPlayWindow::judgementText() const {
    return msSince(m_judgementAt) <= kJudgementShownMs ? m_judgement : QString();
}

void TestPlayWindow::paintOver(QPainter& painter) const {
    for (std::size_t lane = 0; lane < m_receptors.size(); ++lane) {
        const display::TMySprite* receptor = m_receptors.at(lane);
        const double since = msSince(m_litAt.at(lane));
        // A zero instant marks a lane that has not been lit.
        if (receptor == nullptr || m_litAt.at(lane).count() == 0 || since > kLitMs) {
            continue;
        }
        // Fades in a straight line from 170 to 0, so halfway through kLitMs it is 85.
        const int alpha = static_cast<int>(170 * (1.0 - since / kLitMs));
        painter.fillRect(
            QRectF(receptor->X(), receptor->Y(), receptor->Width(), receptor->Height()),
            QColor(255, 255, 255, alpha));
    }
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(24);
    painter.setFont(font);
    const QString judgement = judgementText();
    if (!judgement.isEmpty()) {
        painter.setPen(m_judgementColour);
        painter.drawText(QRectF(0, kJudgementRow - 26, TestPlayStage::kWidth, 32),
                         Qt::AlignHCenter | Qt::AlignBottom, judgement);
    }
    if (m_play->combo() > 1) {
        font.setPixelSize(16);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(0, kComboRow - 20, TestPlayStage::kWidth, 24),
                         Qt::AlignHCenter | Qt::AlignBottom,
                         QStringLiteral("%1 combo").arg(m_play->combo()));
    }
    const double progress = m_play->progress();
    painter.fillRect(QRectF(0, TestPlayStage::kHeight - 4, TestPlayStage::kWidth, 4),
                     QColor(255, 255, 255, 50));
    // A progress of 0.5 fills 232 of the 464 pixels.
    painter.fillRect(QRectF(0, TestPlayStage::kHeight - 4, TestPlayStage::kWidth * progress, 4),
                     QColor(255, 255, 255, 200));
    if (!m_notice.isEmpty()) {
        font.setBold(false);
        font.setPixelSize(12);
        painter.setFont(font);
        painter.setPen(QColor(255, 200, 120));
        painter.drawText(QRectF(4, TestPlayStage::kHeight - 24, TestPlayStage::kWidth - 8, 18),
                         Qt::AlignLeft | Qt::AlignVCenter, m_notice);
    }
}

void TestPlayWindow::keyDown(const QKeyEvent& event) {
    // Holding a key down counts as a single press.
    if (event.isAutoRepeat()) {
        return;
    }
    const std::chrono::nanoseconds instant = EventInstantNow(event.timestamp());
    const int code = VirtualKeyCode(event);
    if (code == vk::kEscape) {
        m_play->stop();
        return;
    }
    if (const Lane* lane = LaneForKey(code)) {
        m_play->press(static_cast<int>(lane - kLanes.data()), instant);
    }
}

bool TestPlayWindow::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt deliver the key as a normal press, so a lane key is not
        // taken by a shortcut.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void TestPlayWindow::keyPressEvent(QKeyEvent* event) {
    Guarded([&] { keyDown(*event); });
}

void TestPlayWindow::closeEvent(QCloseEvent* event) {
    // The play is stopped before the window closes; closing hides the window and does not delete
    // it.
    Guarded([this] { m_play->stop(); });
    QWidget::closeEvent(event);
}

} // namespace zuvalo::gui
