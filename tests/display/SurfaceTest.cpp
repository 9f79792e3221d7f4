/*
 * Checks the life cycle of a drawing surface and what it does to the image list and sprite engine
 * bound to it. Initialising makes the device surfaces, loads the pictures and hands the back
 * surface to the engine; finalising undoes all three. A scriptable device counts the calls and can
 * be told to fail or to lose its surfaces, which lets the tests check the state after each kind of
 * trouble.
 */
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
        m_surface.setControlSize(40, 30);
        m_images.Add("Background", Bitmap(1, 1, Rgb(5, 5, 5)));
        m_surface.bindImageList(&m_images);
        m_surface.bindSpriteEngine(&m_engine);
        m_surface.OnInitialize = [this] {
            // The event text records whether the pictures were loaded when the handler ran, which
            // shows where in the sequence the event fires.
            m_events.push_back("initialize:" +
                               std::string(m_images.loaded() ? "loaded" : "unloaded"));
        };
        m_surface.OnFinalize = [this] {
            m_events.push_back("finalize:" +
                               std::string(m_images.loaded() ? "loaded" : "unloaded"));
        };
    }
    ScriptableSurfaceDevice m_device;
    DXDrawSurface m_surface{&m_device};
    TDXImageList m_images;
    TDXSpriteEngine m_engine;
    std::vector<std::string> m_events;
};

TEST_F(SurfaceTest, InitialiseFinalisesFirstAndFiresEventsInOrder) {
    EXPECT_FALSE(m_surface.initialized());
    m_surface.finalize(); // not initialised: nothing happens
    EXPECT_TRUE(m_events.empty());

    m_surface.initialize();
    EXPECT_TRUE(m_surface.initialized());
    EXPECT_TRUE(m_images.loaded());
    EXPECT_EQ(m_engine.surface(), &m_surface.surface());
    EXPECT_EQ(m_surface.surface().width(), 40);
    EXPECT_EQ(m_surface.surface().height(), 30);

    m_surface.initialize();
    // OnInitialize fires before the pictures are loaded and OnFinalize before they are released.
    // The second initialize first runs a whole finalize, hence three events, two creations and one
    // release.
    const std::vector<std::string> expected{"initialize:unloaded", "finalize:loaded",
                                            "initialize:unloaded"};
    EXPECT_EQ(m_events, expected);
    EXPECT_EQ(m_device.created, 2);
    EXPECT_EQ(m_device.released, 1);
    EXPECT_EQ(m_device.cleared, 2);

    m_surface.finalize();
    EXPECT_FALSE(m_surface.initialized());
    EXPECT_FALSE(m_images.loaded());
    EXPECT_EQ(m_engine.surface(), nullptr);
    EXPECT_TRUE(m_surface.surface().empty());
    EXPECT_EQ(m_events.back(), "finalize:loaded");
}

TEST_F(SurfaceTest, TheRequestedMarkStopsAutomaticInitialisation) {
    m_surface.autoInitialize();
    EXPECT_TRUE(m_surface.initialized()) << "first showing without a request initialises";
    EXPECT_TRUE(m_surface.initializeRequested());

    // Initialised and finalised by hand, so it is down again but still carries the mark.
    // Finalising must not clear the mark, or autoInitialize would bring the surface back.
    DXDrawSurface other(&m_device);
    other.setControlSize(10, 10);
    other.initialize();
    other.finalize();
    other.autoInitialize();
    EXPECT_FALSE(other.initialized()) << "an initialisation was requested before";
}

TEST_F(SurfaceTest, BackSurfaceIsBlackAtEveryInitialisationAndKeepsItsContents) {
    m_surface.initialize();
    m_surface.surface().fill(Rgb(9, 9, 9));
    m_surface.flip();
    m_surface.flip();
    EXPECT_EQ(m_surface.surface().pixel(39, 29), Rgb(9, 9, 9)) << "flip keeps the back surface";
    EXPECT_EQ(m_device.lastFrame.pixel(0, 0), Rgb(9, 9, 9));
    m_surface.initialize();
    EXPECT_EQ(m_surface.surface(), Bitmap(40, 30, kBlack));
}

TEST_F(SurfaceTest, SizeFollowsTheControlAtTheNextInitialisation) {
    m_surface.initialize();
    m_surface.setControlSize(50, 20);
    // The back surface keeps its old width until it is made anew, so a resize alone does not
    // disturb a surface in use.
    EXPECT_EQ(m_surface.surface().width(), 40);
    m_surface.initialize();
    EXPECT_EQ(m_surface.surface().width(), 50);
    EXPECT_EQ(m_surface.surface().height(), 20);
}

TEST_F(SurfaceTest, FailingInitialisationLeavesTheSurfaceNotInitialised) {
    m_surface.initialize();
    m_device.failCreate = true;
    // The old surface is finalised before the new one is attempted, so a failure does not fall
    // back to it: pictures are released, the engine has no target and flip presents nothing. The
    // request mark is set all the same.
    EXPECT_THROW(m_surface.initialize(), Error);
    EXPECT_FALSE(m_surface.initialized());
    EXPECT_TRUE(m_surface.initializeRequested());
    EXPECT_FALSE(m_images.loaded());
    EXPECT_EQ(m_engine.surface(), nullptr);
    m_surface.flip();
    EXPECT_EQ(m_device.presented, 0);
    const std::vector<std::string> expected{"initialize:unloaded", "finalize:loaded"};
    EXPECT_EQ(m_events, expected) << "no OnInitialize for a surface that was not made";

    m_device.failCreate = false;
    m_surface.initialize();
    EXPECT_TRUE(m_surface.initialized());
}

TEST_F(SurfaceTest, AnEventThatFailsStillCompletesTheStep) {
    m_surface.OnInitialize = [] {
        throw std::runtime_error("handler failed");
    };
    // The handler runs before the pictures are loaded, yet they must be loaded when its error
    // arrives. The surface therefore has to hold the error, finish the step and then pass it on
    // with its type intact.
    EXPECT_THROW(m_surface.initialize(), std::runtime_error);
    EXPECT_TRUE(m_surface.initialized());
    EXPECT_TRUE(m_images.loaded());
    m_surface.OnFinalize = [] {
        throw std::runtime_error("handler failed");
    };
    EXPECT_THROW(m_surface.finalize(), std::runtime_error);
    EXPECT_FALSE(m_surface.initialized());
    EXPECT_FALSE(m_images.loaded());
}

TEST_F(SurfaceTest, FlipRestoresLostSurfacesOrSkipsTheFrame) {
    m_surface.initialize();
    m_surface.surface().fill(Rgb(9, 9, 9));
    m_device.lost = true;
    m_device.restoreWorks = false;
    // Done by hand, so that the later check proves flip itself reloads the pictures.
    m_images.Release(); // what losing the surfaces does to the pictures
    m_surface.flip();
    EXPECT_EQ(m_device.presented, 0) << "frame skipped";

    m_device.restoreWorks = true;
    m_surface.flip();
    EXPECT_EQ(m_device.presented, 1);
    // The earlier fill is gone after a restore, so this one frame is presented black until
    // something draws again.
    EXPECT_EQ(m_device.lastFrame, Bitmap(40, 30, kBlack)) << "restored surfaces are black";
    EXPECT_TRUE(m_images.loaded()) << "pictures reloaded";
}

} // namespace
} // namespace zuvalo::display
