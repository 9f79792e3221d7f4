/*
 * Checks how a picture list finds its items and how an item draws itself onto a bitmap. A fixture
 * builds and loads a two-item list and supplies a grey target, so a pixel that is no longer grey
 * after a draw came from a picture. Found items are compared by address, so a lookup must return
 * the stored item itself.
 */
#include "fakes/TestPictures.h"

#include "base/Error.h"
#include "display/DXImageList.h"

#include <gtest/gtest.h>

namespace zuvalo::display {
namespace {

using fakes::kKeyColumns;
using fakes::TestPicture;

constexpr Pixel kGrey = Rgb(90, 90, 90);

class PictureListTest : public ::testing::Test {
protected:
    PictureListTest() {
        // The order of the two Add calls fixes the indexes the tests use: Background is 0 and ia
        // is 1.
        m_list.Add("Background", Bitmap(3, 2, Rgb(1, 2, 3)));
        m_list.Add("ia", TestPicture(10, 6, 7), true);
        m_list.Load();
    }
    TDXImageList m_list;
    Bitmap m_target{20, 12, kGrey};
};

TEST_F(PictureListTest, ItemsByIndexAndByNameWithoutRegardToCase) {
    EXPECT_EQ(m_list.Count(), 2);
    EXPECT_EQ(m_list.Item(1).Name(), "ia");
    for (const char* name : {"ia", "IA", "iA", "Ia"}) {
        EXPECT_EQ(&m_list.Find(name), &m_list.Item(1)) << name;
    }
    EXPECT_EQ(&m_list.Find("background"), &m_list.Item(0));
    EXPECT_EQ(m_list.Item(1).Width(), 10);
    EXPECT_EQ(m_list.Item(1).Height(), 6);
}

TEST_F(PictureListTest, MissingItemsFailWithAMessage) {
    try {
        m_list.Find("zz");
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Picture \"zz\" not found");
    }
    // A prefix of ia must not match, so Find has to compare whole names.
    EXPECT_THROW(m_list.Find("i"), Error);
    EXPECT_THROW(m_list.Find(""), Error);
    EXPECT_THROW(m_list.Item(2), Error);
    EXPECT_THROW(m_list.Item(-1), Error);
}

TEST_F(PictureListTest, DrawCopiesOpaquePixelsAndLeavesKeyColourUntouched) {
    m_list.Item(1).Draw(m_target, 3, 4, 0);
    for (int y = 0; y < m_target.height(); ++y) {
        for (int x = 0; x < m_target.width(); ++x) {
            const int px = x - 3;
            const int py = y - 4;
            // The key columns are the rightmost ones. Target pixel (5, 8) maps to px 2 and py 4,
            // so it must be Rgb(4, 2, 7): row, column, then the tag given in the fixture.
            const bool inside = px >= 0 && px < 10 - kKeyColumns && py >= 0 && py < 6;
            const Pixel want =
                inside ? Rgb(static_cast<std::uint8_t>(py), static_cast<std::uint8_t>(px), 7)
                       : kGrey;
            ASSERT_EQ(m_target.pixel(x, y), want) << x << "," << y;
        }
    }
}

TEST_F(PictureListTest, DrawIsClippedToTheTargetOnEverySide) {
    struct Case {
        int x, y;
        // Visible opaque columns times visible rows. At x = -3 three columns remain, giving 3 * 6
        // = 18; at x = -6 just key columns reach the target, giving 0. The extreme positions guard
        // the clipping sums, since 2147483647 + 6 does not fit in an int.
        int drawnPixels;
    };
    // The picture has 6 opaque columns and 6 rows.
    const Case cases[] = {
        {-3, 0, 3 * 6}, {17, 0, 3 * 6}, {0, -4, 6 * 2}, {0, 10, 6 * 2},          {-6, 0, 0},
        {20, 0, 0},     {0, -6, 0},     {0, 12, 0},     {-2147483647 - 1, 0, 0}, {0, 2147483647, 0},
    };
    for (const Case& c : cases) {
        Bitmap t(20, 12, kGrey);
        m_list.Item(1).Draw(t, c.x, c.y, 0);
        int drawn = 0;
        for (int y = 0; y < t.height(); ++y) {
            for (int x = 0; x < t.width(); ++x) {
                drawn += t.pixel(x, y) != kGrey ? 1 : 0;
            }
        }
        EXPECT_EQ(drawn, c.drawnPixels) << c.x << "," << c.y;
    }
}

TEST_F(PictureListTest, OpaquePictureIncludingFuchsiaIsCopiedWhole) {
    Bitmap picture(2, 1, kFuchsia);
    // Added after the fixture's Load and drawn without another one, so a list that is already
    // loaded must make a new item drawable.
    m_list.Add("opaque", picture, false).Draw(m_target, 0, 0, 0);
    EXPECT_EQ(m_target.pixel(0, 0), kFuchsia);
    EXPECT_EQ(m_target.pixel(1, 0), kFuchsia);
}

TEST_F(PictureListTest, NothingIsDrawnWhileReleasedOrForAnotherPattern) {
    const Bitmap before = m_target;
    m_list.Item(1).Draw(m_target, 0, 0, 1);
    m_list.Item(1).Draw(m_target, 0, 0, -1);
    EXPECT_EQ(m_target, before);
    // Release keeps the items, so Item(1) stays valid and its Draw does nothing until Load brings
    // the pixels back.
    m_list.Release();
    m_list.Item(1).Draw(m_target, 0, 0, 0);
    EXPECT_EQ(m_target, before);
    m_list.Load();
    m_list.Item(1).Draw(m_target, 0, 0, 0);
    EXPECT_NE(m_target, before);
}

} // namespace
} // namespace zuvalo::display
