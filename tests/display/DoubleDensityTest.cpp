// The note display at two back-surface pixels per pixel of the layout: pictures drawn from their
// double-size drawings at doubled positions, and the windows' frames the same as at one pixel
// per pixel but for the pictures' detail.
#include "fakes/TestWindows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace zuvalo::display {
namespace {

using fakes::kKeyColumns;
using fakes::TestApplication;
using fakes::TestPicture;

constexpr Pixel kGrey = Rgb(90, 90, 90);
constexpr std::uint8_t kSharpTag = 70;

// A picture's drawing at twice the size: pixel (x, y) is Rgb(y, x, kSharpTag), twice as many key
// columns as TestPicture.
Bitmap SharpPicture(int width, int height) {
    Bitmap picture(width * 2, height * 2, kBlack, 2);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            picture.setPixel(
                x, y,
                x >= picture.width() - 2 * kKeyColumns
                    ? kFuchsia
                    : Rgb(static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x), kSharpTag));
        }
    }
    return picture;
}

// The 1x bitmap with each pixel repeated twice each way: what blown-up pixels would show.
Bitmap Repeated(const Bitmap& single) {
    Bitmap out(single.width() * 2, single.height() * 2, kBlack, 2);
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            out.setPixel(x, y, single.pixel(x / 2, y / 2));
        }
    }
    return out;
}

int CountNot(const Bitmap& target, Pixel colour) {
    int count = 0;
    for (int y = 0; y < target.height(); ++y) {
        for (int x = 0; x < target.width(); ++x) {
            count += target.pixel(x, y) != colour ? 1 : 0;
        }
    }
    return count;
}

class DoubleSizePictures : public ::testing::Test {
protected:
    DoubleSizePictures() {
        m_list.Add("sharp", TestPicture(10, 6, 7), true).addDrawing(SharpPicture(10, 6));
        m_list.Add("plain", TestPicture(10, 6, 8), true);
    }
    TDXImageList m_list;
    Bitmap m_target{40, 24, kGrey, 2}; // 20 x 12 pixels of the layout
};

TEST_F(DoubleSizePictures, DrawnFromTheDrawingAtTwiceThePosition) {
    m_list.Load(2);
    m_list.Find("sharp").Draw(m_target, 3, 4, 0);
    for (int y = 0; y < m_target.height(); ++y) {
        for (int x = 0; x < m_target.width(); ++x) {
            const int px = x - 6;
            const int py = y - 8;
            const bool inside = px >= 0 && px < 20 - 2 * kKeyColumns && py >= 0 && py < 12;
            const Pixel want = inside ? Rgb(static_cast<std::uint8_t>(py),
                                            static_cast<std::uint8_t>(px), kSharpTag)
                                      : kGrey;
            ASSERT_EQ(m_target.pixel(x, y), want) << x << "," << y;
        }
    }
}

TEST_F(DoubleSizePictures, WithoutADrawingItsPixelsAreRepeatedOnceLoadedForTheScale) {
    m_list.Find("plain").Draw(m_target, 3, 4, 0);
    EXPECT_EQ(CountNot(m_target, kGrey), 0) << "not loaded at all";
    m_list.Load(1);
    m_list.Find("plain").Draw(m_target, 3, 4, 0);
    EXPECT_EQ(CountNot(m_target, kGrey), 0) << "loaded for the other scale only";
    EXPECT_FALSE(m_list.Find("plain").hasDrawing(2));

    m_list.Load(2);
    EXPECT_TRUE(m_list.Find("plain").hasDrawing(2));
    m_list.Find("plain").Draw(m_target, 3, 4, 0);
    Bitmap single(20, 12, kGrey);
    m_list.Find("plain").Draw(single, 3, 4, 0);
    EXPECT_EQ(m_target, Repeated(single));
}

TEST_F(DoubleSizePictures, ClippedToTheTargetOnEverySide) {
    struct Case {
        int x, y;
        int drawnPixels;
    };
    // The drawing has 12 opaque columns and 12 rows; the target is 40 x 24.
    const Case cases[] = {
        {-3, 0, 6 * 12},
        {17, 0, 6 * 12},
        {0, -4, 12 * 4},
        {0, 10, 12 * 4},
        {-6, 0, 0},
        {20, 0, 0},
        {0, -6, 0},
        {0, 12, 0},
        {1073741824, 0, 0},
        {0, -1073741825, 0},
        {-2147483647 - 1, 0, 0},
        {0, 2147483647, 0},
    };
    m_list.Load(2);
    for (const Case& c : cases) {
        Bitmap t(40, 24, kGrey, 2);
        m_list.Find("sharp").Draw(t, c.x, c.y, 0);
        EXPECT_EQ(CountNot(t, kGrey), c.drawnPixels) << c.x << "," << c.y;
    }
}

TEST_F(DoubleSizePictures, ADrawingMustBeTwiceTheSize) {
    PictureItem& plain = m_list.Find("plain");
    for (const Bitmap& wrong : {Bitmap(20, 6, kBlack, 2), Bitmap(21, 12, kBlack, 2),
                                Bitmap(10, 6, kBlack, 1), Bitmap(30, 18, kBlack, 2)}) {
        EXPECT_THROW(plain.addDrawing(wrong), Error) << wrong.width() << "x" << wrong.height();
    }
    EXPECT_FALSE(plain.hasDrawing(2));
    EXPECT_THROW(Bitmap(4, 4, kBlack, 0), Error);
}

// The same two windows run at one and at two pixels per pixel of the layout, with pictures
// that have no drawings of their own: every frame at two must be the frame at one with its
// pixels repeated, and the sprites must be where they are at one.
TEST(DoubleDensityWindows, FramesAreTheSingleDensityFramesAtTwiceTheSize) {
    TestApplication single;
    TestApplication twice;
    twice.recorder.DXDraw1.setPixelRatio(2);
    twice.previewer.DXDraw1.setPixelRatio(2);
    for (TestApplication* app : {&single, &twice}) {
        app->start();
        CreateNoteSprite(app->recorder.view(), "ia", 70, RowAtBottom);
        CreateNoteSprite(app->recorder.view(), "rb", 380, RowAtBottom); // partly off the right
        CreateNoteSprite(app->previewer.view(), "ir", 308, RowAtBottom);
        CreateNoteSprite(app->previewer.view(), "il", 440, RowBelowSurface);
        app->frames(60);
    }
    EXPECT_EQ(twice.recorder.device.size, std::make_pair(413, 153));
    EXPECT_EQ(twice.recorder.device.scaleMade, 2);
    EXPECT_EQ(twice.previewer.DXDraw1.surface().width(), 928);
    EXPECT_EQ(twice.previewer.DXDraw1.surface().scale(), 2);
    for (auto [one, two] : {std::pair{&single.recorder, &twice.recorder},
                            std::pair{&single.previewer, &twice.previewer}}) {
        SCOPED_TRACE(one->kind() == fakes::TestWindow::Kind::Recorder ? "recorder" : "previewer");
        ASSERT_GT(two->device.presented, 0);
        EXPECT_EQ(two->device.lastFrame, Repeated(one->device.lastFrame));
        const TDXSpriteEngine& engine = two->DXSpriteEngine1;
        ASSERT_EQ(engine.Count(), one->DXSpriteEngine1.Count());
        EXPECT_EQ(engine.drawnCount(), one->DXSpriteEngine1.drawnCount());
        for (std::size_t i = 0; i < engine.Count(); ++i) {
            EXPECT_EQ(engine.Sprite(i).X(), one->DXSpriteEngine1.Sprite(i).X()) << i;
            EXPECT_EQ(engine.Sprite(i).Y(), one->DXSpriteEngine1.Sprite(i).Y()) << i;
        }
    }
}

// A sprite just beyond the right or bottom edge of the layout is out of view at two pixels per
// pixel too, though it lies within the back surface's pixels.
TEST(DoubleDensityWindows, SpritesBeyondTheLayoutAreCulled) {
    TDXImageList list;
    list.Add("a", TestPicture(10, 6, 1), true);
    list.Load(2);
    TDXSpriteEngine engine;
    Bitmap target(40, 24, kGrey, 2);
    engine.setSurface(&target);
    const std::pair<int, int> places[] = {{19, 0}, {20, 0}, {0, 11}, {0, 12}, {25, 13}};
    for (const auto& [x, y] : places) {
        TMySprite& s = engine.Add();
        s.SetImage(&list.Item(0));
        s.SetWidth(10);
        s.SetHeight(6);
        s.SetX(x);
        s.SetY(y);
    }
    engine.Draw();
    EXPECT_EQ(engine.drawnCount(), 2u);
    engine.moveAndDraw(1);
    EXPECT_EQ(engine.drawnCount(), 2u);
}

} // namespace
} // namespace zuvalo::display
