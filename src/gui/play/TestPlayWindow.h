#pragma once

#include "display/DXImageList.h"
#include "display/DXSpriteEngine.h"
#include "display/DXTimer.h"
#include "display/FrameClock.h"
#include "display/MySprite.h"
#include "display/NoteWindow.h"
#include "media/MediaPlayer.h"
#include "media/MonotonicClock.h"
#include "play/PlayLog.h"
#include "play/TestPlay.h"
#include "timers/MessageTimer.h"
#include "timers/QtTimerDriver.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPainter;

namespace zuvalo::gui {

class TestPlayStage;

// The "Test Play" window: a chart played as the game shows it, from the editor. The stage is the
// previewer's (six receptors at the top, each note released kRiseMs ahead of its time and rising
// into its receptor), scaled to the window; each press lights its receptor, each judgement shows
// under the receptors for kJudgementShownMs with its error, the combo and the song's progress
// beside. The lane keys play, Escape (or closing the window) ends the play early. The rules are
// play::TestPlay's; this is the drawing and the wiring. UI thread.
class TestPlayWindow final : public QWidget, private play::TestPlayView {
    Q_OBJECT
public:
    static constexpr int kJudgementShownMs = 500;
    static constexpr int kLitMs = 120;

    // `player`: the editor's, with the music open at the rate to play at (it outlives this).
    // `playsFolder`: where plays are kept (empty: nowhere). `frames`: Manual in tests.
    TestPlayWindow(MediaPlayer& player, const std::string& playsFolder,
                   display::FrameClock::Source frames = display::FrameClock::Source::Display,
                   QWidget* parent = nullptr);
    ~TestPlayWindow() override;

    // Shows the window and begins the play.
    void start(play::TestPlayRequest request);
    // After the play ended (at the song's end, after Escape, or when the window closed).
    std::function<void()> onEnded;

    play::TestPlay& testPlay() { return *m_play; }
    TestPlayStage& stage() { return *m_stage; }
    display::FrameClock& frameClock() { return m_frames; }
    MessageTimer& playTimer() { return m_tick; }
    // What is shown under the receptors now (empty: nothing).
    QString judgementText() const;
    // The notes rising now.
    std::size_t notesInFlight() const { return m_flying.size(); }

    // One frame of the stage: the notes placed for the song time now, then drawn.
    void frame();
    // A key of the window (also what tests send).
    void keyDown(const QKeyEvent& event);

protected:
    // Every key is the play's: no other window's shortcut may take one.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void releaseNote(std::size_t index) override;
    void lightLane(int lane) override;
    void showJudgement(const play::Outcome& outcome) override;
    void notice(const std::string& text) override;
    void ended() override;

    void stageReady();
    void paintOver(QPainter& painter) const;
    display::NoteWindow noteWindow();
    double msSince(std::chrono::nanoseconds instant) const;

    struct Flying {
        std::size_t note;
        display::TMySprite* sprite;
    };

    TestPlayStage* m_stage;
    display::TDXImageList m_images;
    display::TDXSpriteEngine m_sprites;
    display::TDXTimer m_frameTimer;
    display::TMySprite* m_lastSprite = nullptr;
    display::FrameClock m_frames;
    std::array<display::TMySprite*, 6> m_receptors{};

    MessageTimer m_tick{play::TestPlay::kTickMs};
    QtTimerDriver m_tickDriver{m_tick};
    SteadyMonotonicClock m_clock;
    std::unique_ptr<play::PlayLog> m_log;
    std::unique_ptr<play::TestPlay> m_play;

    std::vector<display::TMySprite*> m_noteSprites; // per note of the play, once released
    std::vector<Flying> m_flying;                   // in release order
    double m_startRow = 0;
    std::array<std::chrono::nanoseconds, 6> m_litAt{};
    QString m_judgement;
    QColor m_judgementColour;
    std::chrono::nanoseconds m_judgementAt{};
    QString m_notice;
};

} // namespace zuvalo::gui
