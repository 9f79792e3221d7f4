/*
 * Drives a recorder by hand, with a fake view that logs calls, a scriptable player in place of the
 * music and two timers ticked by the tests. Button1Click starts a countdown on timer 2; its fifth
 * tick opens and plays the named file and starts capture on timer 1. From then on FormKeyDown
 * reads the player's position and turns lane keys into step lines and notes, until Escape, the end
 * of the song or FormClose ends the capture. Most checks compare the view's or player's log in
 * exact order, so reordering calls in the recorder shows up here. A second fixture attaches a take
 * log to follow each capture from start to save.
 */
#include "recorder/Recorder.h"
#include "fakes/CountingTimerDriver.h"
#include "fakes/ScriptablePlayer.h"
#include "stepdata/Lanes.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace zuvalo::recorder {
namespace {

using fakes::CountingTimerDriver;
using fakes::ScriptablePlayer;

// Spells a control for the log. The switch has no default, so a compiler that warns about
// unhandled enumerators can point at a new Control; "?" is reached only by a value without a case.
const char* Name(Control control) {
    switch (control) {
    case Control::Button1:
        return "Button1";
    case Control::Button2:
        return "Button2";
    case Control::Edit1:
        return "Edit1";
    case Control::Edit2:
        return "Edit2";
    case Control::FlatSpeedButton1:
        return "FlatSpeedButton1";
    case Control::FlatSpeedButton2:
        return "FlatSpeedButton2";
    }
    return "?";
}

// Keeps the state of the window's controls and logs every call in order.
class FakeRecorderView final : public RecorderView {
public:
    std::vector<std::string> log;
    // The index is the enumerator's own value and operator[] does not check it, so the array has
    // to grow along with Control. Button1 has to start disabled here, or the tests that expect
    // Escape to enable it would prove nothing.
    std::array<bool, 6> enabled{false, true, true, true, true, true}; // by Control
    std::string label10 = "5";
    bool label10Visible = false;
    bool stripVisible = false;
    std::string edit1;
    // Unlike enabled, this is written through at(), so an image number outside 0 to 6 throws
    // instead of overwriting a neighbour.
    std::array<int, 7> indicator{}; // picture shown by Image1..Image6 (index 0 unused)
    struct Note {
        std::string picture;
        int x;
        display::StartRow row;
    };
    std::vector<Note> notes;

    bool isEnabled(Control c) const { return enabled[static_cast<std::size_t>(c)]; }

    // Logs every call, even one that changes nothing. Redundant calls therefore count in the order
    // checks.
    void setEnabled(Control control, bool on) override {
        enabled[static_cast<std::size_t>(control)] = on;
        log.push_back(std::string(on ? "enable " : "disable ") + Name(control));
    }
    void setLabel10Text(std::string_view text) override {
        label10 = text;
        log.push_back("Label10 " + label10);
    }
    void setLabel10Visible(bool visible) override {
        label10Visible = visible;
        log.push_back(visible ? "show Label10" : "hide Label10");
    }
    void setDXDraw1Visible(bool visible) override {
        stripVisible = visible;
        log.push_back(visible ? "show DXDraw1" : "hide DXDraw1");
    }
    void focusEdit3() override { log.emplace_back("focus Edit3"); }
    // Returns the text at the moment of the call, which lets a test change the name during the
    // countdown and see when the recorder reads it.
    std::string musicFileName() const override { return edit1; }
    void showIndicator(int image, int picture) override {
        indicator.at(static_cast<std::size_t>(image)) = picture;
        log.push_back("Image" + std::to_string(image) + " " + std::to_string(picture));
    }
    // The log line carries the picture and column but not the row; a test that cares about the row
    // has to look in notes.
    void createNote(std::string_view picture, int x, display::StartRow row) override {
        notes.push_back({std::string(picture), x, row});
        log.push_back("note " + std::string(picture) + " " + std::to_string(x));
    }
};

// Holds a recorder with everything it talks to. Handlers are called directly, so a disabled button
// in the view does not keep a test from clicking it. Errors from the timers and from keyDown are
// collected in m_errors, while a direct call such as Button1Click lets an exception reach the
// test.
class RecorderTest : public ::testing::Test {
protected:
    FakeRecorderView m_view;
    ScriptablePlayer m_player;
    MessageTimer m_timer1{1};
    MessageTimer m_timer2{1000};
    CountingTimerDriver m_countdownDriver;     // keeps timer2's time
    std::set<std::string> m_files{"song.ogg"}; // the files that exist, as the recorder sees them
    // Built from the members above, which therefore have to stay declared before it. The file
    // check looks in m_files each time it is called, so emptying the set makes the file vanish for
    // the recorder from then on.
    Recorder m_recorder{m_view, m_player, m_timer1, m_timer2, [this](const std::string& name) {
                            return m_files.count(name) != 0;
                        }};
    std::vector<std::string> m_errors; // what the error box would show

    void SetUp() override {
        // The driver counts starts and stops, which is how a test can tell a timer that kept
        // running from one that was restarted. The ticks themselves come from tick(), so no test
        // waits for real seconds.
        m_timer2.setDriver(&m_countdownDriver);
        // As the window binds them: an error ends the handler and goes to the error box.
        m_timer1.OnTimer = [this] {
            guarded([this] { m_recorder.Timer1Timer(); });
        };
        m_timer2.OnTimer = [this] {
            guarded([this] { m_recorder.Timer2Timer(); });
        };
        m_recorder.FormCreate();
        // Set without calling Edit1Change, so Button1 does not follow this name until a test makes
        // that call.
        m_view.edit1 = "song.ogg";
        // A length above zero is needed for a capture to outlive its first progress tick: with 0
        // the position has already reached the end.
        m_player.lengthMs = 60000;
    }

    // Runs a handler and keeps the text of what it throws. The throw still cuts the handler short,
    // so whatever the recorder does before the failing call is visible afterwards and whatever
    // follows it is not.
    template <typename Handler> void guarded(Handler handler) {
        try {
            handler();
        } catch (const std::exception& e) {
            m_errors.emplace_back(e.what());
        }
    }
    // A key whose instant the fake player does not look at: it answers positionMs.
    void keyDown(int key) {
        guarded([&] { m_recorder.FormKeyDown(key, std::chrono::nanoseconds(1)); });
    }
    // Four ticks take the countdown from 5 to 1 and the fifth ends it. Ticks beyond that do
    // nothing, because the timer is disabled by then.
    void countdownTicks(int n) {
        for (int i = 0; i < n; ++i) {
            m_timer2.tick();
        }
    }
    // Start Recording and the whole countdown: capture runs.
    void startCapture() {
        m_recorder.Button1Click();
        countdownTicks(5);
        // A failed ASSERT returns from this helper only; the calling test is marked as failed but
        // carries on with its next line.
        ASSERT_TRUE(m_recorder.Recording);
    }
    // Takes the log's size noted before an action and returns what was added since. The log must
    // not be cleared in between, or the start would lie past its end.
    std::vector<std::string> logSince(std::size_t from) const {
        return {m_view.log.begin() + static_cast<std::ptrdiff_t>(from), m_view.log.end()};
    }
};

TEST_F(RecorderTest, StartRecordingIsEnabledExactlyForTheNameOfAnExistingFile) {
    const struct {
        const char* name;
        // The existing file comes first and last, so the button is also seen coming back after it
        // was disabled.
        bool enabled;
    } cases[] = {{"song.ogg", true}, {"", false}, {"missing.ogg", false}, {"song.ogg", true}};
    for (const auto& c : cases) {
        m_view.edit1 = c.name;
        m_recorder.Edit1Change();
        EXPECT_EQ(m_view.isEnabled(Control::Button1), c.enabled) << '"' << c.name << '"';
    }
}

TEST_F(RecorderTest, StartRecordingEmptiesTheListAtOnceAndCountsDownFromFive) {
    // Filled beforehand so that the emptying can be seen; a list that was empty anyway would pass
    // without it.
    m_recorder.setSteps({"L 1", "A 2"});
    const auto from = m_view.log.size();
    m_recorder.Button1Click();
    EXPECT_TRUE(m_recorder.steps().empty());
    EXPECT_EQ(m_recorder.Countdown, 5);
    EXPECT_TRUE(m_timer2.Enabled());
    EXPECT_FALSE(m_recorder.Recording);
    EXPECT_EQ(logSince(from),
              (std::vector<std::string>{"disable Button1", "Label10 5", "show Label10"}));

    std::vector<std::string> labels;
    // Stops one tick short: the fifth would open the file, and the last check is that nothing has
    // been opened yet.
    for (int i = 0; i < 4; ++i) {
        m_timer2.tick();
        labels.push_back(m_view.label10);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"4", "3", "2", "1"}));
    EXPECT_EQ(m_player.calls().open, 0) << "nothing opens before the countdown's end";
}

TEST_F(RecorderTest, TheCountdownsEndOpensAndPlaysTheFileNamedThenAndStartsCapture) {
    m_recorder.Button1Click();
    countdownTicks(4);
    // This name is not in m_files and is opened all the same: at the countdown's end the player's
    // open decides, not the file check.
    m_view.edit1 = "other.mp3"; // edited during the countdown
    const auto from = m_view.log.size();
    m_timer2.tick();
    EXPECT_TRUE(m_recorder.Recording);
    EXPECT_EQ(m_player.fileName(), "other.mp3");
    EXPECT_EQ(m_player.log, (std::vector<std::string>{"open other.mp3", "play"}));
    // The last tick first writes 0 like any other tick and only then replaces it with GO. The four
    // input controls are locked after that, once capture is under way.
    EXPECT_EQ(logSince(from),
              (std::vector<std::string>{"Label10 0", "focus Edit3", "Label10 GO", "disable Edit1",
                                        "disable Edit2", "disable FlatSpeedButton1",
                                        "disable FlatSpeedButton2"}));
    EXPECT_TRUE(m_timer1.Enabled());
    EXPECT_FALSE(m_timer2.Enabled());
    EXPECT_TRUE(m_view.label10Visible) << "\"GO\" shows until the first progress tick";

    m_timer1.tick();
    EXPECT_FALSE(m_view.label10Visible);
    EXPECT_TRUE(m_view.stripVisible);
}

TEST_F(RecorderTest, LaneKeysDuringCaptureRecordThePositionReadFirst) {
    startCapture();
    // Each key in on-screen order, at its own position; then a repeat of the same key.
    const std::array<int, 7> keys{vk::kZ,     vk::kLeft, vk::kDown, vk::kUp,
                                  vk::kRight, vk::kX,    vk::kX};
    // The position is 1000 + 10 * i, so each line shows which key made it: i = 3 is the Up key and
    // gives "Y 1030". The letters are step letters and not key names: the Down key records X,
    // while the X key records R.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        m_player.positionMs = static_cast<std::int32_t>(1000 + 10 * i);
        keyDown(keys[i]);
        EXPECT_EQ(m_recorder.KeyPosition, m_player.positionMs);
    }
    EXPECT_EQ(m_recorder.steps(),
              (StepList{"L 1000", "A 1010", "X 1020", "Y 1030", "B 1040", "R 1050", "R 1060"}));
    ASSERT_EQ(m_view.notes.size(), 7U);
    // The recorder's own pictures and columns, which differ from the previewer's: Down records X
    // and shows "id" at 141 here, whereas the previewer's test expects "iu" at 161 for X. The
    // seventh note, the repeat, is only counted.
    const std::array<std::pair<const char*, int>, 6> columns{
        {{"il", 0}, {"ia", 70}, {"id", 141}, {"iu", 212}, {"ir", 288}, {"rb", 352}}};
    for (std::size_t i = 0; i < columns.size(); ++i) {
        EXPECT_EQ(m_view.notes[i].picture, columns[i].first);
        EXPECT_EQ(m_view.notes[i].x, columns[i].second);
        EXPECT_EQ(m_view.notes[i].row, display::RowBelowSurface);
    }
}

// The position is read for the instant the key went down, not for when it is handled: a key
// handled late is still recorded where it was pressed, every key alike.
TEST_F(RecorderTest, EachKeyIsRecordedAtThePositionOfItsOwnInstant) {
    startCapture();
    m_player.positionMs = 9000; // now: the handler runs late
    // Whole milliseconds of the instant less 7000. The first press, 8'000'400'000 ns, gives 8000 -
    // 7000 = 1000 and the last gives 8020 - 7000 = 1020. Had the recorder used the current
    // position, the steps would read 9000.
    m_player.positionAtInstant = [](std::chrono::nanoseconds instant) {
        return static_cast<std::int32_t>(instant.count() / 1'000'000 - 7'000);
    };
    // Key 16 is no lane: it asks for its position and sets KeyPosition to 1010, but adds no step.
    const std::array<std::pair<int, std::int64_t>, 3> presses{
        {{vk::kLeft, 8'000'400'000}, {16, 8'010'500'000}, {vk::kX, 8'020'500'000}}};
    for (const auto& press : presses) {
        const int key = press.first;
        const std::int64_t instantNs = press.second;
        guarded([&] { m_recorder.FormKeyDown(key, std::chrono::nanoseconds(instantNs)); });
        EXPECT_EQ(m_player.instantsAsked.back().count(), instantNs);
        EXPECT_EQ(m_recorder.KeyPosition, instantNs / 1'000'000 - 7'000);
    }
    // One query per key. A second one in the same handler could yield another position than the
    // one recorded.
    EXPECT_EQ(m_player.instantsAsked.size(), presses.size());
    EXPECT_EQ(m_recorder.steps(), (StepList{"A 1000", "R 1020"}));
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(RecorderTest, AutoRepeatedKeyDownsEachCountAndOnlyTheRealReleaseRestsTheIndicators) {
    startCapture();
    m_player.positionMs = 500;
    keyDown(vk::kLeft);
    m_player.positionMs = 533;
    keyDown(vk::kLeft); // auto-repeat
    // The argument tells a release that belongs to auto-repeat from a real one. Resting the
    // indicators on both would make them flicker while a key is held.
    m_recorder.FormKeyUp(true);
    EXPECT_EQ(m_view.indicator[2], 2) << "a repeat's release is not the finger leaving the key";
    m_player.positionMs = 566;
    keyDown(vk::kLeft);
    EXPECT_EQ(m_recorder.steps(), (StepList{"A 500", "A 533", "A 566"}));
    EXPECT_EQ(m_view.notes.size(), 3U);
    m_recorder.FormKeyUp(false);
    EXPECT_EQ(m_view.indicator[2], 0);
}

// FormKeyUp is not told which key went up, so it cannot rest a single indicator: the one for the
// key still held goes dark as well.
TEST_F(RecorderTest, AnyKeyUpReturnsAllSixIndicatorsToRestInOrder) {
    keyDown(vk::kLeft);
    keyDown(vk::kX);
    EXPECT_EQ(m_view.indicator[2], 2);
    EXPECT_EQ(m_view.indicator[6], 2);
    const auto from = m_view.log.size();
    m_recorder.FormKeyUp(false); // one of the two held keys goes up
    EXPECT_EQ(logSince(from), (std::vector<std::string>{"Image1 0", "Image2 0", "Image3 0",
                                                        "Image4 0", "Image5 0", "Image6 0"}));
}

// Keys outside a capture (idle, countdown) light their indicator and record nothing; every
// key, lane or not, with or without a capture, reads the position first.
struct KeyCase {
    const char* name;
    int key;
    bool inCountdown;
    int litIndicator; // 0: none
};

class RecorderKeyTest : public RecorderTest, public ::testing::WithParamInterface<KeyCase> {};

// Shows that position and indicator do not depend on a capture, while steps and notes do.
TEST_P(RecorderKeyTest, RecordsNothingOutsideACapture) {
    const KeyCase& c = GetParam();
    if (c.inCountdown) {
        m_recorder.Button1Click();
        // One tick in, with four still to go, so the key falls well inside the countdown.
        m_timer2.tick();
    }
    m_player.positionMs = 4242;
    keyDown(c.key);
    EXPECT_EQ(m_recorder.KeyPosition, 4242);
    EXPECT_TRUE(m_recorder.steps().empty());
    EXPECT_TRUE(m_view.notes.empty());
    // All six are checked, so a key that lights the wrong indicator, or a second one, fails too.
    // Picture 2 is lit and 0 is at rest.
    for (int image = 1; image <= 6; ++image) {
        EXPECT_EQ(m_view.indicator[static_cast<std::size_t>(image)],
                  image == c.litIndicator ? 2 : 0)
            << "Image" << image;
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, RecorderKeyTest,
                         ::testing::Values(KeyCase{"IdleZ", vk::kZ, false, 1},
                                           KeyCase{"IdleRight", vk::kRight, false, 5},
                                           KeyCase{"CountdownLeft", vk::kLeft, true, 2},
                                           KeyCase{"CountdownX", vk::kX, true, 6},
                                           KeyCase{"IdleShift", 16, false, 0},
                                           KeyCase{"IdleLetterA", 65, false, 0}),
                         [](const ::testing::TestParamInfo<KeyCase>& row) {
                             return std::string(row.param.name);
                         });

TEST_F(RecorderTest, ModifierKeysAreNoLaneAndChangeOnlyKeyPosition) {
    startCapture();
    for (const int modifier : {16, 17, 18}) { // Shift, Ctrl, Alt
        m_player.positionMs = 100 + modifier;
        keyDown(modifier);
        EXPECT_EQ(m_recorder.KeyPosition, 100 + modifier);
    }
    EXPECT_TRUE(m_recorder.steps().empty());
    // The lane key pressed with Shift held arrives as the plain key: recorded as its lane.
    keyDown(vk::kLeft);
    // The position was not moved after the last modifier, 100 + 18, hence 118.
    EXPECT_EQ(m_recorder.steps(), (StepList{"A 118"}));
}

TEST_F(RecorderTest, EscapeDuringCaptureStopsInOrderAndKeepsTheStrip) {
    startCapture();
    // The first progress tick shows the strip. Without it the strip would still be hidden and the
    // check that Escape keeps it would fail.
    m_timer1.tick();
    const auto from = m_view.log.size();
    keyDown(vk::kEscape);
    EXPECT_FALSE(m_recorder.Recording);
    EXPECT_FALSE(m_timer1.Enabled());
    EXPECT_EQ(logSince(from),
              (std::vector<std::string>{"enable Button1", "hide Label10", "enable Button2",
                                        "enable Edit1", "enable Edit2", "enable FlatSpeedButton1",
                                        "enable FlatSpeedButton2"}));
    EXPECT_EQ(m_player.log.back(), "stop") << "the m_player is stopped last";
    EXPECT_TRUE(m_view.stripVisible);
    EXPECT_TRUE(m_errors.empty());
    // The key is still handled and reads the position, but with Recording false it adds no line.
    keyDown(vk::kZ);
    EXPECT_TRUE(m_recorder.steps().empty()) << "nothing is recorded after the stop";
}

// Button1 is enabled although the player's stop fails, so the recorder has to enable it before
// calling stop: the error ends the handler there, and the reverse order would leave the button
// disabled.
TEST_F(RecorderTest, EscapeBeforeAnyRecordingEnablesStartAndReportsNoDevice) {
    keyDown(vk::kEscape);
    EXPECT_TRUE(m_view.isEnabled(Control::Button1));
    EXPECT_EQ(m_errors, (std::vector<std::string>{"No MCI device open"}));
    EXPECT_EQ(m_player.log, (std::vector<std::string>{"stop"}));
}

TEST_F(RecorderTest, EscapeDuringTheCountdownCancelsItWithoutAnError) {
    m_recorder.Button1Click();
    countdownTicks(2);
    keyDown(vk::kEscape);
    EXPECT_FALSE(m_timer2.Enabled());
    EXPECT_FALSE(m_view.label10Visible);
    EXPECT_TRUE(m_view.isEnabled(Control::Button1));
    EXPECT_TRUE(m_errors.empty());
    countdownTicks(5); // a disabled timer does not tick
    EXPECT_FALSE(m_recorder.Recording);
    EXPECT_EQ(m_player.calls().open, 0);
    // No file is open yet during the countdown, so a stop would raise the same "No MCI device
    // open" as in the idle case. Escape has to tell the two apart and leave the player alone.
    EXPECT_EQ(m_player.calls().stop, 0);
}

TEST_F(RecorderTest, TheEndOfTheSongStopsCaptureAndHidesTheStrip) {
    m_player.lengthMs = 1000;
    startCapture();
    // One millisecond before the end capture still runs; it ends once the position reaches the
    // length, here 1000.
    m_player.positionMs = 999;
    m_timer1.tick();
    EXPECT_TRUE(m_recorder.Recording);
    m_player.positionMs = 1000;
    const auto from = m_view.log.size();
    m_timer1.tick();
    EXPECT_FALSE(m_recorder.Recording);
    EXPECT_FALSE(m_timer1.Enabled());
    // The final tick first does the usual progress work, hiding the label and showing the strip,
    // and only then sees the end. That is why the strip is shown and hidden in a row and "hide
    // Label10" appears twice: the second belongs to the ending that Escape shares.
    EXPECT_EQ(logSince(from), (std::vector<std::string>{
                                  "hide Label10", "show DXDraw1", "hide DXDraw1", "enable Button1",
                                  "hide Label10", "enable Button2", "enable Edit1", "enable Edit2",
                                  "enable FlatSpeedButton1", "enable FlatSpeedButton2"}));
    EXPECT_EQ(m_player.log, (std::vector<std::string>{"open song.ogg", "play"}))
        << "the m_player is neither stopped nor closed";
}

// Position 0 has already reached length 0, so the ending comes at once instead of a capture that
// never finishes.
TEST_F(RecorderTest, AZeroLengthTrackEndsAtTheFirstProgressTick) {
    m_player.lengthMs = 0;
    startCapture();
    m_timer1.tick();
    EXPECT_FALSE(m_recorder.Recording);
    EXPECT_FALSE(m_view.stripVisible);
}

TEST_F(RecorderTest, AFileThatDoesNotOpenEndsTheCountdownAndCapturesNothing) {
    m_player.openError = "Cannot open \"song.ogg\": no such file";
    // The name must also fail the file check, because Button1 is set from it after the failure;
    // with the file still in the set the button would be enabled again.
    m_files.clear();
    m_recorder.Button1Click();
    countdownTicks(5);
    EXPECT_EQ(m_errors, (std::vector<std::string>{"Cannot open \"song.ogg\": no such file"}));
    EXPECT_FALSE(m_recorder.Recording);
    EXPECT_FALSE(m_timer2.Enabled());
    EXPECT_FALSE(m_timer1.Enabled());
    EXPECT_FALSE(m_view.label10Visible);
    EXPECT_FALSE(m_view.isEnabled(Control::Button1)) << "Start Recording follows Edit1 again";
    for (const Control c :
         {Control::Edit1, Control::Edit2, Control::FlatSpeedButton1, Control::FlatSpeedButton2}) {
        EXPECT_TRUE(m_view.isEnabled(c)) << Name(c);
    }
    keyDown(vk::kZ);
    EXPECT_TRUE(m_recorder.steps().empty());
    // Had the failed open left timer 2 running, each of these ticks could try again and add
    // another error.
    countdownTicks(3);
    EXPECT_EQ(m_errors.size(), 1U) << "the countdown is over: no further attempts";
}

TEST_F(RecorderTest, StartRecordingDuringTheCountdownRestartsItWithoutRestartingTheTimer) {
    m_recorder.Button1Click();
    countdownTicks(3);
    // Given a line between the two clicks, so that the second click is seen to empty the list as
    // well.
    m_recorder.setSteps({"L 1"});
    const int starts = m_countdownDriver.starts;
    m_recorder.Button1Click(); // enabled again by a change of Edit1
    EXPECT_EQ(m_countdownDriver.starts, starts) << "the countdown's timer keeps its rhythm";
    EXPECT_EQ(m_countdownDriver.stops, 0);
    EXPECT_EQ(m_view.label10, "5");
    EXPECT_TRUE(m_recorder.steps().empty());
    // Three ticks had brought the countdown to 2. Without a restart two more would begin the
    // capture; after it, four ticks only reach 1 and the fifth begins it.
    countdownTicks(4);
    EXPECT_FALSE(m_recorder.Recording);
    EXPECT_EQ(m_view.label10, "1");
    m_timer2.tick();
    EXPECT_TRUE(m_recorder.Recording);
}

TEST_F(RecorderTest, SaveStepsWritesOnlyWhenNotRecordingAndClosesThePlayer) {
    startCapture();
    keyDown(vk::kUp);
    // Both refusals return false before the player is touched, which the count of zero closes
    // confirms.
    EXPECT_FALSE(m_recorder.Button2Click("unused.zvl")) << "while recording: nothing";
    keyDown(vk::kEscape);
    EXPECT_FALSE(m_recorder.Button2Click("")) << "without a name: nothing";
    EXPECT_EQ(m_player.calls().close, 0);

    const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "saved.zvl";
    ASSERT_TRUE(m_recorder.Button2Click(file.string()));
    EXPECT_EQ(m_player.calls().close, 1);
    // Opened as binary so that the carriage return before the line feed is read as written on
    // every platform.
    std::ifstream saved(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(saved), {}};
    // Escape came after the Up key, but the position had not moved, so KeyPosition still equals
    // the recorded one.
    EXPECT_EQ(text, "Y " + std::to_string(m_recorder.KeyPosition) + "\r\n");
    std::filesystem::remove(file);
}

// Keeps every call the recording makes on its take log, in order.
class FakeTakeLog final : public journal::TakeLog {
public:
    std::vector<std::string> log;
    // The text is copied into the log, since a string_view need not outlive the call.
    void takeStarted(std::string_view musicFile) override {
        log.push_back("start " + std::string(musicFile));
    }
    void stepAdded(std::string_view stepLine) override {
        log.push_back("step " + std::string(stepLine));
    }
    void takeEnded(journal::TakeEnd how) override {
        log.push_back("end " + std::string(journal::TakeEndText(how)));
    }
    void takeSaved(std::string_view fileName) override {
        log.push_back("saved " + std::string(fileName));
    }
};

// Adds a take log to the recorder fixture. It is attached after the base SetUp, so it hears
// nothing of FormCreate.
class RecorderTakeTest : public RecorderTest {
protected:
    void SetUp() override {
        RecorderTest::SetUp();
        m_recorder.setTakeLog(&m_takes);
    }
    // Removing a file that does not exist is no error, so tests that never save need no special
    // case.
    void TearDown() override { std::filesystem::remove(m_savedFile); }

    FakeTakeLog m_takes;
    // The process id keeps test processes running side by side from writing to the same file.
    const std::string m_savedFile =
        (std::filesystem::temp_directory_path() / ("take-" + std::to_string(::getpid()) + ".zvl"))
            .string();
};

TEST_F(RecorderTakeTest, EachStepIsHandedToTheTakeLogAsItIsCaptured) {
    keyDown(vk::kZ); // before any capture: no take
    startCapture();
    m_player.positionMs = 1000;
    keyDown(vk::kZ);
    m_player.positionMs = 1010;
    keyDown(vk::kLeft);
    keyDown(16); // Shift: no lane
    keyDown(vk::kEscape);
    keyDown(vk::kX); // after the end: nothing
    ASSERT_TRUE(m_recorder.Button2Click(m_savedFile));
    // The save comes after the end because Button2Click refuses while recording. The keys before
    // and after the capture, and Shift during it, leave no entry.
    EXPECT_EQ(m_takes.log, (std::vector<std::string>{"start song.ogg", "step L 1000", "step A 1010",
                                                     "end Escape", "saved " + m_savedFile}));
}

TEST_F(RecorderTakeTest, EveryWayACaptureEndsIsToldOnce) {
    struct Case {
        const char* ending;
        std::function<void()> end;
    };
    const std::vector<Case> cases{
        {"end of song",
         [this] {
             // Puts the position at the track's length, so the next progress tick finds the song
             // over.
             m_player.positionMs = m_player.lengthMs;
             m_timer1.tick();
         }},
        {"Escape",
         [this] {
             keyDown(vk::kEscape);
         }},
        {"window closed",
         [this] {
             m_recorder.FormClose();
         }},
    };
    for (const Case& c : cases) {
        m_takes.log.clear();
        m_player.positionMs = 0;
        startCapture();
        c.end();
        // For the last case this is a second close in a row, which must not report the end again
        // either.
        m_recorder.FormClose(); // after the end: nothing more
        EXPECT_EQ(m_takes.log,
                  (std::vector<std::string>{"start song.ogg", "end " + std::string(c.ending)}))
            << c.ending;
    }
}

TEST_F(RecorderTakeTest, SavingAListThatIsNoLongerTheTakeIsNotTold) {
    startCapture();
    keyDown(vk::kUp);
    keyDown(vk::kEscape);
    m_recorder.Button1Click(); // empties the list: the take is kept only in the journal
    // The countdown is running but Recording is false, so the save succeeds. It writes the emptied
    // list, and reporting it would mark the earlier take as saved when its step is not in the
    // file.
    ASSERT_TRUE(m_recorder.Button2Click(m_savedFile));
    m_recorder.FormClose(); // during the countdown: no take runs
    // One check covers both calls: a "saved" entry from the save or another "end" from the close
    // would now be last.
    EXPECT_EQ(m_takes.log.back(), "end Escape");
}

} // namespace
} // namespace zuvalo::recorder
