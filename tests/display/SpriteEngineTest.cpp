/*
 * Checks how a sprite engine orders, culls, moves and draws its sprites, and how the two creation
 * functions put sprites into a window. The engine draws onto a surface that it is lent through a
 * pointer, and sprites take their pictures from a separately loaded image list. The tests
 * therefore load the list and set the surface before they expect pixels. Results are read both
 * from the engine's own count of drawn sprites and from the surface, so that the two must agree.
 */
#include "fakes/TestWindows.h"

#include <gtest/gtest.h>

namespace zuvalo::display {
namespace {

using fakes::TestPicture;

TEST(SpriteEngine, DrawOrderIsByDepthWithNewSpritesFirstAmongEquals) {
    TDXSpriteEngine engine;
    TMySprite& a = engine.Add(5);
    TMySprite& b = engine.Add(1);
    TMySprite& c = engine.Add(3);
    TMySprite& d = engine.Add(1);
    TMySprite& e = engine.Add(9);
    // The depths 5, 1, 3, 1, 9 come out as 1, 1, 3, 5, 9. Of the two sprites at depth 1, d was
    // added later and so precedes b.
    const TMySprite* expected[] = {&d, &b, &c, &a, &e};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(&engine.drawnAt(i), expected[i]) << i;
    }
    // Move order is creation order.
    EXPECT_EQ(&engine.Sprite(0), &a);
    EXPECT_EQ(&engine.Sprite(4), &e);
}

// A 10 x 10 opaque sprite on a 100 x 50 surface: drawn exactly when its truncated rectangle
// overlaps the surface, with the edges strict.
TEST(SpriteEngine, CullsByTheStrictRectangleTest) {
    struct Case {
        double x, y;
        bool drawn;
    };
    // At x = -10 the right edge is -10 + 10 = 0, which merely touches the surface, so the sprite
    // is culled; at -9 one column shows. Truncation goes towards zero: -9.9 becomes -9 and is
    // drawn, where rounding down would give -10 and cull it. The values 1e12 and -1e300 do not fit
    // in an int, and converting such a double directly is undefined in C++.
    const Case cases[] = {
        {-10, 0, false},    {-9, 0, true},      {100, 0, false},   {99, 0, true},
        {0, -10, false},    {0, -9, true},      {0, 50, false},    {0, 49, true},
        {-9.9, 0, true},    {99.9, 49.9, true}, {-10.5, 0, false}, {1e12, 0, false},
        {0, -1e300, false},
    };
    TDXImageList list;
    list.Add("box", Bitmap(10, 10, Rgb(1, 2, 3)));
    list.Load();
    for (const Case& c : cases) {
        Bitmap surface(100, 50, kBlack);
        TDXSpriteEngine engine;
        engine.setSurface(&surface);
        TMySprite& sprite = engine.Add();
        sprite.SetImage(&list.Item(0));
        sprite.SetWidth(10);
        sprite.SetHeight(10);
        sprite.SetX(c.x);
        sprite.SetY(c.y);
        engine.Draw();
        EXPECT_EQ(engine.drawnCount(), c.drawn ? 1u : 0u) << c.x << "," << c.y;
        bool anyPixel = false;
        for (int y = 0; y < 50; ++y) {
            for (int x = 0; x < 100; ++x) {
                anyPixel = anyPixel || surface.pixel(x, y) != kBlack;
            }
        }
        EXPECT_EQ(anyPixel, c.drawn) << c.x << "," << c.y;
    }
}

TEST(SpriteEngine, DrawsNothingWithoutTargetInvisibleOrWithoutPicture) {
    TDXImageList list;
    list.Add("box", Bitmap(10, 10, Rgb(1, 2, 3)));
    list.Load();
    Bitmap surface(100, 50, kBlack);
    TDXSpriteEngine engine;
    TMySprite& hidden = engine.Add();
    hidden.SetImage(&list.Item(0));
    hidden.SetWidth(10);
    hidden.SetHeight(10);
    hidden.SetVisible(false);
    // Has a size and is visible but has no picture, so it must be skipped without counting as
    // drawn.
    TMySprite& bare = engine.Add();
    bare.SetWidth(10);
    bare.SetHeight(10);
    TMySprite& shown = engine.Add();
    shown.SetImage(&list.Item(0));
    shown.SetWidth(10);
    shown.SetHeight(10);

    engine.Draw();
    EXPECT_EQ(engine.drawnCount(), 0u) << "no target: surface not initialised";
    engine.setSurface(&surface);
    engine.Draw();
    EXPECT_EQ(engine.drawnCount(), 1u);
    EXPECT_EQ(surface.pixel(0, 0), Rgb(1, 2, 3));
}

TEST(SpriteEngine, FailedPictureLookupLeavesAnEmptySpriteAndTheTimerAlone) {
    fakes::TestWindow window(fakes::TestWindow::Kind::Recorder);
    window.DXTimer1.SetEnabled(false);
    // The sprite is added and recorded as lastSprite before its picture is looked up, so a failed
    // lookup leaves it behind with no picture, size or speed. The timer is switched off first to
    // show that the failing call does not get as far as enabling it.
    EXPECT_THROW(CreateNoteSprite(window.view(), "zz", 70, RowBelowSurface), Error);
    EXPECT_THROW(CreateReceptorSprite(window.view(), "", 70), Error);
    ASSERT_EQ(window.DXSpriteEngine1.Count(), 2u);
    EXPECT_EQ(window.lastSprite, &window.DXSpriteEngine1.Sprite(1));
    EXPECT_FALSE(window.DXTimer1.Enabled());
    for (std::size_t i = 0; i < 2; ++i) {
        TMySprite& sprite = window.DXSpriteEngine1.Sprite(i);
        EXPECT_EQ(sprite.Image(), nullptr);
        EXPECT_EQ(sprite.Width(), 0);
        EXPECT_EQ(sprite.Height(), 0);
        EXPECT_EQ(sprite.X(), 0);
        EXPECT_EQ(sprite.Y(), 0);
        EXPECT_EQ(sprite.SpeedX(), 0);
        EXPECT_EQ(sprite.SpeedY(), 0);
    }
    window.DXDraw1.initialize();
    // The leftover sprites stay in the engine, so later frames have to cope with them: moving
    // leaves Y at 0 because the speed is 0, and drawing skips them.
    window.DXSpriteEngine1.Move(1);
    window.DXSpriteEngine1.Draw();
    EXPECT_EQ(window.DXSpriteEngine1.drawnCount(), 0u);
    EXPECT_EQ(window.DXSpriteEngine1.Sprite(0).Y(), 0);
}

TEST(SpriteEngine, CreationSetsTheLatestSpriteAndNotesEnableTheTimer) {
    fakes::TestWindow window(fakes::TestWindow::Kind::Previewer);
    window.DXTimer1.SetEnabled(false);
    TMySprite& receptor = CreateReceptorSprite(window.view(), "IR", 308);
    EXPECT_EQ(window.lastSprite, &receptor);
    EXPECT_FALSE(window.DXTimer1.Enabled()) << "receptors leave the timer alone";
    EXPECT_EQ(receptor.Width(), 53);
    EXPECT_EQ(receptor.Height(), 57);
    TMySprite& note = CreateNoteSprite(window.view(), "rb", 382, RowAtBottom);
    EXPECT_EQ(window.lastSprite, &note);
    EXPECT_TRUE(window.DXTimer1.Enabled());
    EXPECT_EQ(note.Y(), 452 - 55);
    // The front here is index 0 of the draw order, not the topmost picture: as among equal depths,
    // the newer sprite comes first.
    EXPECT_EQ(&window.DXSpriteEngine1.drawnAt(0), &note) << "new sprites go to the front";
}

// The one-pass frame must draw exactly what a move followed by a draw does, with mixed depths,
// overlapping and culled sprites, invisible ones and ones without a picture.
TEST(SpriteEngine, MoveAndDrawMatchesMoveThenDraw) {
    TDXImageList list;
    for (std::uint8_t tag = 0; tag < 4; ++tag) {
        list.Add(std::string(1, static_cast<char>('a' + tag)), TestPicture(20, 12, tag), true);
    }
    list.Load();
    const auto fill = [&](TDXSpriteEngine& engine) {
        for (int i = 0; i < 60; ++i) {
            // Both engines get the same sprites in the same order, so ties in depth resolve alike.
            // The depths cycle through -1, 0 and 1. With x from -15 to 74 a sprite 20 wide
            // overlaps the 80 wide surface, so culling comes from y, which starts between -40 and
            // 99.
            TMySprite& s = engine.Add((i * 7) % 3 - 1);
            s.SetImage(i % 11 == 5 ? nullptr : &list.Item(i % 4));
            s.SetWidth(20);
            s.SetHeight(12);
            s.SetX((i * 13) % 90 - 15);
            s.SetY((i * 29) % 140 - 40);
            s.SetSpeedY(i % 2 == 0 ? 2 : -2);
            s.SetVisible(i % 9 != 4);
        }
    };
    TDXSpriteEngine separate;
    TDXSpriteEngine fused;
    fill(separate);
    fill(fused);
    Bitmap a(80, 60, kBlack);
    Bitmap b(80, 60, kBlack);
    separate.setSurface(&a);
    fused.setSurface(&b);
    // The test does not clear the bitmaps between frames. Comparing after each frame pins a
    // difference to the frame where it first appears.
    for (int frame = 0; frame < 30; ++frame) {
        separate.Move(1);
        separate.Draw();
        fused.moveAndDraw(1);
        ASSERT_EQ(a, b) << "frame " << frame;
        ASSERT_EQ(separate.drawnCount(), fused.drawnCount());
    }
    // Guards against an empty success, where both engines match because hardly anything was drawn.
    EXPECT_GT(fused.drawnCount(), 5u);
    EXPECT_EQ(fused.Sprite(59).Y(), separate.Sprite(59).Y());
}

} // namespace
} // namespace zuvalo::display
