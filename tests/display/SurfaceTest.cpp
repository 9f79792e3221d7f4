#include "fakes/TestWindows.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace zuvalo::display {
namespace {

using fakes::ScriptableSurfaceDevice;

class SurfaceTest : public ::testing::Test {
protected:
    SurfaceTest() {
        surface.setControlSize(40, 30);
        images.Add("Background", Bitmap(1, 1, Rgb(5, 5, 5)));
        surface.bindImageList(&images);
        surface.bindSpriteEngine(&engine);
        surface.OnInitialize = [this] {
            events.push_back("initialize:" + std::string(images.Loaded() ? "loaded" : "unloaded"));
        };
        surface.OnFinalize = [this] {
            events.push_back("finalize:" + std::string(images.Loaded() ? "loaded" : "unloaded"));
        };
    }
    ScriptableSurfaceDevice device;
    DXDrawSurface surface{&device};
    TDXImageList images;
    TDXSpriteEngine engine;
    std::vector<std::string> events;
};

TEST_F(SurfaceTest, InitialiseFinalisesFirstAndFiresEventsInOrder) {
    EXPECT_FALSE(surface.initialized());
    surface.finalize(); // not initialised: nothing happens
    EXPECT_TRUE(events.empty());

    surface.initialize();
    EXPECT_TRUE(surface.initialized());
    EXPECT_TRUE(images.Loaded());
    EXPECT_EQ(engine.surface(), &surface.surface());
    EXPECT_EQ(surface.surface().width(), 40);
    EXPECT_EQ(surface.surface().height(), 30);

    surface.initialize();
    const std::vector<std::string> expected{"initialize:unloaded", "finalize:loaded",
                                            "initialize:unloaded"};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(device.created, 2);
    EXPECT_EQ(device.released, 1);
    EXPECT_EQ(device.cleared, 2);

    surface.finalize();
    EXPECT_FALSE(surface.initialized());
    EXPECT_FALSE(images.Loaded());
    EXPECT_EQ(engine.surface(), nullptr);
    EXPECT_TRUE(surface.surface().empty());
    EXPECT_EQ(events.back(), "finalize:loaded");
}

TEST_F(SurfaceTest, TheRequestedMarkStopsAutomaticInitialisation) {
    surface.autoInitialize();
    EXPECT_TRUE(surface.initialized()) << "first showing without a request initialises";
    EXPECT_TRUE(surface.initializeRequested());

    DXDrawSurface other(&device);
    other.setControlSize(10, 10);
    other.initialize();
    other.finalize();
    other.autoInitialize();
    EXPECT_FALSE(other.initialized()) << "an initialisation was requested before";
}

TEST_F(SurfaceTest, BackSurfaceIsBlackAtEveryInitialisationAndKeepsItsContents) {
    surface.initialize();
    surface.surface().fill(Rgb(9, 9, 9));
    surface.flip();
    surface.flip();
    EXPECT_EQ(surface.surface().pixel(39, 29), Rgb(9, 9, 9)) << "flip keeps the back surface";
    EXPECT_EQ(device.lastFrame.pixel(0, 0), Rgb(9, 9, 9));
    surface.initialize();
    EXPECT_EQ(surface.surface(), Bitmap(40, 30, kBlack));
}

TEST_F(SurfaceTest, SizeFollowsTheControlAtTheNextInitialisation) {
    surface.initialize();
    surface.setControlSize(50, 20);
    EXPECT_EQ(surface.surface().width(), 40);
    surface.initialize();
    EXPECT_EQ(surface.surface().width(), 50);
    EXPECT_EQ(surface.surface().height(), 20);
}

TEST_F(SurfaceTest, FailingInitialisationLeavesTheSurfaceNotInitialised) {
    surface.initialize();
    device.failCreate = true;
    EXPECT_THROW(surface.initialize(), Error);
    EXPECT_FALSE(surface.initialized());
    EXPECT_TRUE(surface.initializeRequested());
    EXPECT_FALSE(images.Loaded());
    EXPECT_EQ(engine.surface(), nullptr);
    surface.flip();
    EXPECT_EQ(device.presented, 0);
    const std::vector<std::string> expected{"initialize:unloaded", "finalize:loaded"};
    EXPECT_EQ(events, expected) << "no OnInitialize for a surface that was not made";

    device.failCreate = false;
    surface.initialize();
    EXPECT_TRUE(surface.initialized());
}

TEST_F(SurfaceTest, AnEventThatFailsStillCompletesTheStep) {
    surface.OnInitialize = [] {
        throw std::runtime_error("handler failed");
    };
    EXPECT_THROW(surface.initialize(), std::runtime_error);
    EXPECT_TRUE(surface.initialized());
    EXPECT_TRUE(images.Loaded());
    surface.OnFinalize = [] {
        throw std::runtime_error("handler failed");
    };
    EXPECT_THROW(surface.finalize(), std::runtime_error);
    EXPECT_FALSE(surface.initialized());
    EXPECT_FALSE(images.Loaded());
}

TEST_F(SurfaceTest, FlipRestoresLostSurfacesOrSkipsTheFrame) {
    surface.initialize();
    surface.surface().fill(Rgb(9, 9, 9));
    device.lost = true;
    device.restoreWorks = false;
    images.Release(); // what losing the surfaces does to the pictures
    surface.flip();
    EXPECT_EQ(device.presented, 0) << "frame skipped";

    device.restoreWorks = true;
    surface.flip();
    EXPECT_EQ(device.presented, 1);
    EXPECT_EQ(device.lastFrame, Bitmap(40, 30, kBlack)) << "restored surfaces are black";
    EXPECT_TRUE(images.Loaded()) << "pictures reloaded";
}

} // namespace
} // namespace zuvalo::display
