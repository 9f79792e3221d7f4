#include "recorder/Recorder.h"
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

using fakes::ScriptablePlayer;

const char* name(Control control) {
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

// A timer driver that counts how often it is started and stopped.
struct CountingDriver final : MessageTimer::Driver {
    void start(int) override { ++starts; }
    void stop() override { ++stops; }
    int starts = 0;
    int stops = 0;
};

// Keeps the state of the window's controls and logs every call in order.
class FakeView final : public RecorderView {
public:
    std::vector<std::string> log;
    std::array<bool, 6> enabled{false, true, true, true, true, true}; // by Control
    std::string label10 = "5";
    bool label10Visible = false;
    bool stripVisible = false;
    std::string edit1;
    std::array<int, 7> indicator{}; // picture shown by Image1..Image6 (index 0 unused)
    struct Note {
        std::string picture;
        int x;
        display::StartRow row;
    };
    std::vector<Note> notes;

    bool isEnabled(Control c) const { return enabled[static_cast<std::size_t>(c)]; }

    void setEnabled(Control control, bool on) override {
        enabled[static_cast<std::size_t>(control)] = on;
        log.push_back(std::string(on ? "enable " : "disable ") + name(control));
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
    std::string musicFileName() const override { return edit1; }
    void showIndicator(int image, int picture) override {
        indicator.at(static_cast<std::size_t>(image)) = picture;
        log.push_back("Image" + std::to_string(image) + " " + std::to_string(picture));
    }
    void createNote(std::string_view picture, int x, display::StartRow row) override {
        notes.push_back({std::string(picture), x, row});
        log.push_back("note " + std::string(picture) + " " + std::to_string(x));
    }
};

class RecorderTest : public ::testing::Test {
protected:
    FakeView view;
    ScriptablePlayer player;
    MessageTimer timer1{1};
    MessageTimer timer2{1000};
    CountingDriver countdownDriver;          // keeps timer2's time
    std::set<std::string> files{"song.ogg"}; // the files that exist, as the recorder sees them
    Recorder recorder{view, player, timer1, timer2, [this](const std::string& name) {
                          return files.count(name) != 0;
                      }};
    std::vector<std::string> errors; // what the error box would show

    void SetUp() override {
        timer2.setDriver(&countdownDriver);
        // As the window binds them: an error ends the handler and goes to the error box.
        timer1.OnTimer = [this] {
            guarded([this] { recorder.Timer1Timer(); });
        };
        timer2.OnTimer = [this] {
            guarded([this] { recorder.Timer2Timer(); });
        };
        recorder.FormCreate();
        view.edit1 = "song.ogg";
        player.lengthMs = 60000;
    }

    template <typename Handler> void guarded(Handler handler) {
        try {
            handler();
        } catch (const std::exception& e) {
            errors.emplace_back(e.what());
        }
    }
    // A key whose instant the fake player does not look at: it answers positionMs.
    void keyDown(int key) {
        guarded([&] { recorder.FormKeyDown(key, std::chrono::nanoseconds(1)); });
    }
    void countdownTicks(int n) {
        for (int i = 0; i < n; ++i) {
            timer2.tick();
        }
    }
    // Start Recording and the whole countdown: capture runs.
    void startCapture() {
        recorder.Button1Click();
        countdownTicks(5);
        ASSERT_TRUE(recorder.Recording);
    }
    std::vector<std::string> logSince(std::size_t from) const {
        return {view.log.begin() + static_cast<std::ptrdiff_t>(from), view.log.end()};
    }
};

TEST_F(RecorderTest, StartRecordingIsEnabledExactlyForTheNameOfAnExistingFile) {
    const struct {
        const char* name;
        bool enabled;
    } cases[] = {{"song.ogg", true}, {"", false}, {"missing.ogg", false}, {"song.ogg", true}};
    for (const auto& c : cases) {
        view.edit1 = c.name;
        recorder.Edit1Change();
        EXPECT_EQ(view.isEnabled(Control::Button1), c.enabled) << '"' << c.name << '"';
    }
}

TEST_F(RecorderTest, StartRecordingEmptiesTheListAtOnceAndCountsDownFromFive) {
    recorder.setSteps({"L 1", "A 2"});
    const auto from = view.log.size();
    recorder.Button1Click();
    EXPECT_TRUE(recorder.steps().empty());
    EXPECT_EQ(recorder.Countdown, 5);
    EXPECT_TRUE(timer2.Enabled());
    EXPECT_FALSE(recorder.Recording);
    EXPECT_EQ(logSince(from),
              (std::vector<std::string>{"disable Button1", "Label10 5", "show Label10"}));

    std::vector<std::string> labels;
    for (int i = 0; i < 4; ++i) {
        timer2.tick();
        labels.push_back(view.label10);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"4", "3", "2", "1"}));
    EXPECT_EQ(player.calls().open, 0) << "nothing opens before the countdown's end";
}

TEST_F(RecorderTest, TheCountdownsEndOpensAndPlaysTheFileNamedThenAndStartsCapture) {
    recorder.Button1Click();
    countdownTicks(4);
    view.edit1 = "other.mp3"; // edited during the countdown
    const auto from = view.log.size();
    timer2.tick();
    EXPECT_TRUE(recorder.Recording);
    EXPECT_EQ(player.fileName(), "other.mp3");
    EXPECT_EQ(player.log, (std::vector<std::string>{"open other.mp3", "play"}));
    EXPECT_EQ(logSince(from),
              (std::vector<std::string>{"Label10 0", "focus Edit3", "Label10 GO", "disable Edit1",
                                        "disable Edit2", "disable FlatSpeedButton1",
                                        "disable FlatSpeedButton2"}));
    EXPECT_TRUE(timer1.Enabled());
    EXPECT_FALSE(timer2.Enabled());
    EXPECT_TRUE(view.label10Visible) << "\"GO\" shows until the first progress tick";

    timer1.tick();
    EXPECT_FALSE(view.label10Visible);
    EXPECT_TRUE(view.stripVisible);
}

TEST_F(RecorderTest, LaneKeysDuringCaptureRecordThePositionReadFirst) {
    startCapture();
    // Each key in on-screen order, at its own position; then a repeat of the same key.
    const std::array<int, 7> keys{vk::Z, vk::Left, vk::Down, vk::Up, vk::Right, vk::X, vk::X};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        player.positionMs = static_cast<std::int32_t>(1000 + 10 * i);
        keyDown(keys[i]);
        EXPECT_EQ(recorder.KeyPosition, player.positionMs);
    }
    EXPECT_EQ(recorder.steps(),
              (StepList{"L 1000", "A 1010", "X 1020", "Y 1030", "B 1040", "R 1050", "R 1060"}));
    ASSERT_EQ(view.notes.size(), 7U);
    const std::array<std::pair<const char*, int>, 6> columns{
        {{"il", 0}, {"ia", 70}, {"id", 141}, {"iu", 212}, {"ir", 288}, {"rb", 352}}};
    for (std::size_t i = 0; i < columns.size(); ++i) {
        EXPECT_EQ(view.notes[i].picture, columns[i].first);
        EXPECT_EQ(view.notes[i].x, columns[i].second);
        EXPECT_EQ(view.notes[i].row, display::RowBelowSurface);
    }
}

// The position is read for the instant the key went down, not for when it is handled: a key
// handled late is still recorded where it was pressed, every key alike.
TEST_F(RecorderTest, EachKeyIsRecordedAtThePositionOfItsOwnInstant) {
    startCapture();
    player.positionMs = 9000; // now: the handler runs late
    player.positionAtInstant = [](std::chrono::nanoseconds instant) {
        return static_cast<std::int32_t>(instant.count() / 1'000'000 - 7'000);
    };
    const std::array<std::pair<int, std::int64_t>, 3> presses{
        {{vk::Left, 8'000'400'000}, {16, 8'010'500'000}, {vk::X, 8'020'500'000}}};
    for (const auto& press : presses) {
        const int key = press.first;
        const std::int64_t instantNs = press.second;
        guarded([&] { recorder.FormKeyDown(key, std::chrono::nanoseconds(instantNs)); });
        EXPECT_EQ(player.instantsAsked.back().count(), instantNs);
        EXPECT_EQ(recorder.KeyPosition, instantNs / 1'000'000 - 7'000);
    }
    EXPECT_EQ(player.instantsAsked.size(), presses.size());
    EXPECT_EQ(recorder.steps(), (StepList{"A 1000", "R 1020"}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(RecorderTest, AutoRepeatedKeyDownsEachCountAndOnlyTheRealReleaseRestsTheIndicators) {
    startCapture();
    player.positionMs = 500;
    keyDown(vk::Left);
    player.positionMs = 533;
    keyDown(vk::Left); // auto-repeat
    recorder.FormKeyUp(true);
    EXPECT_EQ(view.indicator[2], 2) << "a repeat's release is not the finger leaving the key";
    player.positionMs = 566;
    keyDown(vk::Left);
    EXPECT_EQ(recorder.steps(), (StepList{"A 500", "A 533", "A 566"}));
    EXPECT_EQ(view.notes.size(), 3U);
    recorder.FormKeyUp(false);
    EXPECT_EQ(view.indicator[2], 0);
}

TEST_F(RecorderTest, AnyKeyUpReturnsAllSixIndicatorsToRestInOrder) {
    keyDown(vk::Left);
    keyDown(vk::X);
    EXPECT_EQ(view.indicator[2], 2);
    EXPECT_EQ(view.indicator[6], 2);
    const auto from = view.log.size();
    recorder.FormKeyUp(false); // one of the two held keys goes up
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

TEST_P(RecorderKeyTest, RecordsNothingOutsideACapture) {
    const KeyCase& c = GetParam();
    if (c.inCountdown) {
        recorder.Button1Click();
        timer2.tick();
    }
    player.positionMs = 4242;
    keyDown(c.key);
    EXPECT_EQ(recorder.KeyPosition, 4242);
    EXPECT_TRUE(recorder.steps().empty());
    EXPECT_TRUE(view.notes.empty());
    for (int image = 1; image <= 6; ++image) {
        EXPECT_EQ(view.indicator[static_cast<std::size_t>(image)], image == c.litIndicator ? 2 : 0)
            << "Image" << image;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RecorderKeyTest,
    ::testing::Values(KeyCase{"IdleZ", vk::Z, false, 1}, KeyCase{"IdleRight", vk::Right, false, 5},
                      KeyCase{"CountdownLeft", vk::Left, true, 2},
                      KeyCase{"CountdownX", vk::X, true, 6}, KeyCase{"IdleShift", 16, false, 0},
                      KeyCase{"IdleLetterA", 65, false, 0}),
    [](const ::testing::TestParamInfo<KeyCase>& row) { return std::string(row.param.name); });

TEST_F(RecorderTest, ModifierKeysAreNoLaneAndChangeOnlyKeyPosition) {
    startCapture();
    for (const int modifier : {16, 17, 18}) { // Shift, Ctrl, Alt
        player.positionMs = 100 + modifier;
        keyDown(modifier);
        EXPECT_EQ(recorder.KeyPosition, 100 + modifier);
    }
    EXPECT_TRUE(recorder.steps().empty());
    // The lane key pressed with Shift held arrives as the plain key: recorded as its lane.
    keyDown(vk::Left);
    EXPECT_EQ(recorder.steps(), (StepList{"A 118"}));
}

TEST_F(RecorderTest, EscapeDuringCaptureStopsInOrderAndKeepsTheStrip) {
    startCapture();
    timer1.tick();
    const auto from = view.log.size();
    keyDown(vk::Escape);
    EXPECT_FALSE(recorder.Recording);
    EXPECT_FALSE(timer1.Enabled());
    EXPECT_EQ(logSince(from),
              (std::vector<std::string>{"enable Button1", "hide Label10", "enable Button2",
                                        "enable Edit1", "enable Edit2", "enable FlatSpeedButton1",
                                        "enable FlatSpeedButton2"}));
    EXPECT_EQ(player.log.back(), "stop") << "the player is stopped last";
    EXPECT_TRUE(view.stripVisible);
    EXPECT_TRUE(errors.empty());
    keyDown(vk::Z);
    EXPECT_TRUE(recorder.steps().empty()) << "nothing is recorded after the stop";
}

TEST_F(RecorderTest, EscapeBeforeAnyRecordingEnablesStartAndReportsNoDevice) {
    keyDown(vk::Escape);
    EXPECT_TRUE(view.isEnabled(Control::Button1));
    EXPECT_EQ(errors, (std::vector<std::string>{"No MCI device open"}));
    EXPECT_EQ(player.log, (std::vector<std::string>{"stop"}));
}

TEST_F(RecorderTest, EscapeDuringTheCountdownCancelsItWithoutAnError) {
    recorder.Button1Click();
    countdownTicks(2);
    keyDown(vk::Escape);
    EXPECT_FALSE(timer2.Enabled());
    EXPECT_FALSE(view.label10Visible);
    EXPECT_TRUE(view.isEnabled(Control::Button1));
    EXPECT_TRUE(errors.empty());
    countdownTicks(5); // a disabled timer does not tick
    EXPECT_FALSE(recorder.Recording);
    EXPECT_EQ(player.calls().open, 0);
    EXPECT_EQ(player.calls().stop, 0);
}

TEST_F(RecorderTest, TheEndOfTheSongStopsCaptureAndHidesTheStrip) {
    player.lengthMs = 1000;
    startCapture();
    player.positionMs = 999;
    timer1.tick();
    EXPECT_TRUE(recorder.Recording);
    player.positionMs = 1000;
    const auto from = view.log.size();
    timer1.tick();
    EXPECT_FALSE(recorder.Recording);
    EXPECT_FALSE(timer1.Enabled());
    EXPECT_EQ(logSince(from), (std::vector<std::string>{
                                  "hide Label10", "show DXDraw1", "hide DXDraw1", "enable Button1",
                                  "hide Label10", "enable Button2", "enable Edit1", "enable Edit2",
                                  "enable FlatSpeedButton1", "enable FlatSpeedButton2"}));
    EXPECT_EQ(player.log, (std::vector<std::string>{"open song.ogg", "play"}))
        << "the player is neither stopped nor closed";
}

TEST_F(RecorderTest, AZeroLengthTrackEndsAtTheFirstProgressTick) {
    player.lengthMs = 0;
    startCapture();
    timer1.tick();
    EXPECT_FALSE(recorder.Recording);
    EXPECT_FALSE(view.stripVisible);
}

TEST_F(RecorderTest, AFileThatDoesNotOpenEndsTheCountdownAndCapturesNothing) {
    player.openError = "Cannot open \"song.ogg\": no such file";
    files.clear();
    recorder.Button1Click();
    countdownTicks(5);
    EXPECT_EQ(errors, (std::vector<std::string>{"Cannot open \"song.ogg\": no such file"}));
    EXPECT_FALSE(recorder.Recording);
    EXPECT_FALSE(timer2.Enabled());
    EXPECT_FALSE(timer1.Enabled());
    EXPECT_FALSE(view.label10Visible);
    EXPECT_FALSE(view.isEnabled(Control::Button1)) << "Start Recording follows Edit1 again";
    for (const Control c :
         {Control::Edit1, Control::Edit2, Control::FlatSpeedButton1, Control::FlatSpeedButton2}) {
        EXPECT_TRUE(view.isEnabled(c)) << name(c);
    }
    keyDown(vk::Z);
    EXPECT_TRUE(recorder.steps().empty());
    countdownTicks(3);
    EXPECT_EQ(errors.size(), 1U) << "the countdown is over: no further attempts";
}

TEST_F(RecorderTest, StartRecordingDuringTheCountdownRestartsItWithoutRestartingTheTimer) {
    recorder.Button1Click();
    countdownTicks(3);
    recorder.setSteps({"L 1"});
    const int starts = countdownDriver.starts;
    recorder.Button1Click(); // enabled again by a change of Edit1
    EXPECT_EQ(countdownDriver.starts, starts) << "the countdown's timer keeps its rhythm";
    EXPECT_EQ(countdownDriver.stops, 0);
    EXPECT_EQ(view.label10, "5");
    EXPECT_TRUE(recorder.steps().empty());
    countdownTicks(4);
    EXPECT_FALSE(recorder.Recording);
    EXPECT_EQ(view.label10, "1");
    timer2.tick();
    EXPECT_TRUE(recorder.Recording);
}

TEST_F(RecorderTest, SaveStepsWritesOnlyWhenNotRecordingAndClosesThePlayer) {
    startCapture();
    keyDown(vk::Up);
    EXPECT_FALSE(recorder.Button2Click("unused.zvl")) << "while recording: nothing";
    keyDown(vk::Escape);
    EXPECT_FALSE(recorder.Button2Click("")) << "without a name: nothing";
    EXPECT_EQ(player.calls().close, 0);

    const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "saved.zvl";
    ASSERT_TRUE(recorder.Button2Click(file.string()));
    EXPECT_EQ(player.calls().close, 1);
    std::ifstream saved(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(saved), {}};
    EXPECT_EQ(text, "Y " + std::to_string(recorder.KeyPosition) + "\r\n");
    std::filesystem::remove(file);
}

// Keeps every call the recording makes on its take log, in order.
class FakeTakeLog final : public journal::TakeLog {
public:
    std::vector<std::string> log;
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

class RecorderTakeTest : public RecorderTest {
protected:
    void SetUp() override {
        RecorderTest::SetUp();
        recorder.setTakeLog(&takes);
    }
    void TearDown() override { std::filesystem::remove(savedFile); }

    FakeTakeLog takes;
    const std::string savedFile =
        (std::filesystem::temp_directory_path() / ("take-" + std::to_string(::getpid()) + ".zvl"))
            .string();
};

TEST_F(RecorderTakeTest, EachStepIsHandedToTheTakeLogAsItIsCaptured) {
    keyDown(vk::Z); // before any capture: no take
    startCapture();
    player.positionMs = 1000;
    keyDown(vk::Z);
    player.positionMs = 1010;
    keyDown(vk::Left);
    keyDown(16); // Shift: no lane
    keyDown(vk::Escape);
    keyDown(vk::X); // after the end: nothing
    ASSERT_TRUE(recorder.Button2Click(savedFile));
    EXPECT_EQ(takes.log, (std::vector<std::string>{"start song.ogg", "step L 1000", "step A 1010",
                                                   "end Escape", "saved " + savedFile}));
}

TEST_F(RecorderTakeTest, EveryWayACaptureEndsIsToldOnce) {
    struct Case {
        const char* ending;
        std::function<void()> end;
    };
    const std::vector<Case> cases{
        {"end of song",
         [this] {
             player.positionMs = player.lengthMs;
             timer1.tick();
         }},
        {"Escape",
         [this] {
             keyDown(vk::Escape);
         }},
        {"window closed",
         [this] {
             recorder.FormClose();
         }},
    };
    for (const Case& c : cases) {
        takes.log.clear();
        player.positionMs = 0;
        startCapture();
        c.end();
        recorder.FormClose(); // after the end: nothing more
        EXPECT_EQ(takes.log,
                  (std::vector<std::string>{"start song.ogg", "end " + std::string(c.ending)}))
            << c.ending;
    }
}

TEST_F(RecorderTakeTest, SavingAListThatIsNoLongerTheTakeIsNotTold) {
    startCapture();
    keyDown(vk::Up);
    keyDown(vk::Escape);
    recorder.Button1Click(); // empties the list: the take is kept only in the journal
    ASSERT_TRUE(recorder.Button2Click(savedFile));
    recorder.FormClose(); // during the countdown: no take runs
    EXPECT_EQ(takes.log.back(), "end Escape");
}

} // namespace
} // namespace zuvalo::recorder
