// Where a key goes before the command table: the punch-in and the lane keys while playing.
#include "editor/KeyRoute.h"

#include <gtest/gtest.h>

#include <string>

namespace zuvalo::editor {
namespace {

// One row of the table: a key press, the two states it arrives in and the route expected. The
// suite's name generator makes `name` part of the test's name, so it must be unique and hold just
// letters, digits and underscores.
struct RouteCase {
    const char* name;
    KeyPress key;
    bool punchingIn;
    bool playing;
    KeyRoute route;
};

class KeyRouteTest : public ::testing::TestWithParam<RouteCase> {};

TEST_P(KeyRouteTest, Routes) {
    const RouteCase& c = GetParam();
    EXPECT_EQ(RouteKey(c.key, c.punchingIn, c.playing), c.route);
}

// The flags are, in order: a lane key, the stop key, and a repeat from a key held down.
constexpr KeyPress kLane{true, false, false};
constexpr KeyPress kHeldLane{true, false, true};
constexpr KeyPress kStop{false, true, false};
constexpr KeyPress kHeldStop{false, true, true};
constexpr KeyPress kOther{false, false, false};

// A repeat is ignored during a punch-in, so a lane key held down gives one press and not a row of
// them. Without a punch-in the same repeat goes on to the command table, and a fresh lane key adds
// a note just while playing.
INSTANTIATE_TEST_SUITE_P(Keys, KeyRouteTest,
                         ::testing::Values(
                             // A punch-in runs while playing.
                             RouteCase{"PunchLaneKey", kLane, true, true, KeyRoute::PunchPress},
                             RouteCase{"PunchHeldLaneKey", kHeldLane, true, true, KeyRoute::Ignore},
                             RouteCase{"PunchStop", kStop, true, true, KeyRoute::StopPunch},
                             RouteCase{"PunchHeldStop", kHeldStop, true, true, KeyRoute::Ignore},
                             RouteCase{"PunchOtherKeyWaits", kOther, true, true, KeyRoute::Ignore},
                             RouteCase{"PlayingLaneKey", kLane, false, true, KeyRoute::AddNote},
                             RouteCase{"PlayingHeldLaneKey", kHeldLane, false, true,
                                       KeyRoute::Command},
                             RouteCase{"PlayingSpace", kStop, false, true, KeyRoute::Command},
                             RouteCase{"PlayingOther", kOther, false, true, KeyRoute::Command},
                             RouteCase{"StoppedLaneKey", kLane, false, false, KeyRoute::Command},
                             RouteCase{"StoppedOther", kOther, false, false, KeyRoute::Command}),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace zuvalo::editor
