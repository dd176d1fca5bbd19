/*
 * Exercises the region calls by building rectangles, combining or altering them, and comparing the
 * resulting bounds. The fixture gives each test two new regions, a and b, and disposes of them
 * afterwards; a test that creates another region disposes of it itself. Two argument orders meet
 * here: SetRectRegion takes left, top, right, bottom, while Rect and BoundsAre run top, left,
 * bottom, right.
 */
#include "port/Regions.h"
#include "port/LException.h"
#include <gtest/gtest.h>

static bool BoundsAre(HRGN region, int16_t top, int16_t left, int16_t bottom, int16_t right)
{
    Rect r;
    GetRegionBounds(region, &r);
    return r.top == top && r.left == left && r.bottom == bottom && r.right == right;
}

class RegionsTest : public testing::Test {
protected:
    void SetUp() override
    {
        a = NewRegion();
        b = NewRegion();
    }
    void TearDown() override
    {
        DisposeRegion(a);
        DisposeRegion(b);
    }
    HRGN a = nullptr;
    HRGN b = nullptr;
};

TEST_F(RegionsTest, InsetShrinksLikeItsRectangleAndNeverGrows)
{
    const struct {
        int16_t dh, dv;
        int16_t top, left, bottom, right;
    } cases[] = {
        {2, 2, 2, 2, 8, 8},
        {-2, -2, 0, 0, 10, 10},
        {3, 0, 0, 3, 10, 7},
        {6, 6, 0, 0, 0, 0},  // past the middle: nothing is left, not a turned-round box
    };
    for (const auto& c : cases) {
        // InsetRgn changes the region in place, so every case starts from a new 10 by 10 square.
        // With {3, 0} only the sides move: left 0 + 3 = 3, right 10 - 3 = 7.
        SetRectRegion(a, 0, 0, 10, 10);
        InsetRgn(a, c.dh, c.dv);
        EXPECT_TRUE(BoundsAre(a, c.top, c.left, c.bottom, c.right)) << c.dh << "," << c.dv;
    }
}

TEST_F(RegionsTest, InsetOfAnLShapeTrimsOnlyTheOuterEdges)
{
    SetRectRegion(a, 0, 0, 10, 4);
    SetRectRegion(b, 0, 0, 4, 10);
    UnionRgn(a, b, a);  // in place
    InsetRgn(a, 1, 1);
    EXPECT_TRUE(BoundsAre(a, 1, 1, 9, 9));
    // The inner corner stays where it was: (4, 4) is still outside, (3, 8) and (8, 3) inside.
    EXPECT_FALSE(PtInRgn(Point{5, 5}, a));
    EXPECT_TRUE(PtInRgn(Point{3, 8}, a));
    EXPECT_TRUE(PtInRgn(Point{8, 3}, a));
}

TEST_F(RegionsTest, EmptinessAndBounds)
{
    EXPECT_TRUE(EmptyRgn(a));
    EXPECT_TRUE(BoundsAre(a, 0, 0, 0, 0));
    Rect one = {0, 0, 1, 1};
    RectRgn(a, &one);
    EXPECT_FALSE(EmptyRgn(a));
    // Five wide but zero high: one side without extent is enough to make the region empty.
    Rect flat = {0, 0, 0, 5};
    RectRgn(a, &flat);
    EXPECT_TRUE(EmptyRgn(a));
    // A rectangle given upside down is empty as in QuickDraw, not turned round.
    SetRectRegion(a, 10, 10, 0, 0);
    EXPECT_TRUE(EmptyRgn(a));
    EXPECT_TRUE(BoundsAre(nullptr, 0, 0, 0, 0));
}

TEST_F(RegionsTest, AssignTakesTheDestinationFirstAndCopyTakesItLast)
{
    SetRectRegion(a, 1, 2, 3, 4);
    SetRectRegion(b, 10, 20, 30, 40);
    AssignRegion(a, b);  // a := b
    EXPECT_TRUE(BoundsAre(a, 20, 10, 40, 30));

    // Puts a back to its first value so that a and b differ again; a copy in the wrong direction
    // would leave both at 20, 10, 40, 30.
    SetRectRegion(a, 1, 2, 3, 4);
    CopyRgn(a, b);  // b := a
    EXPECT_TRUE(BoundsAre(b, 2, 1, 4, 3));
    EXPECT_TRUE(BoundsAre(a, 2, 1, 4, 3));
}

TEST_F(RegionsTest, Combinations)
{
    SetRectRegion(a, 0, 0, 10, 10);
    SetRectRegion(b, 5, 0, 15, 10);
    HRGN d = NewRegion();
    SectRgn(a, b, d);
    EXPECT_TRUE(BoundsAre(d, 0, 5, 10, 10));
    DiffRgn(a, b, d);
    EXPECT_TRUE(BoundsAre(d, 0, 0, 10, 5));
    UnionRgn(a, b, d);
    EXPECT_TRUE(BoundsAre(d, 0, 0, 10, 15));
    // The horizontal distance comes first: left 0 - 1 = -1 and right 15 - 1 = 14, top 0 + 2 = 2
    // and bottom 10 + 2 = 12.
    OffsetRegion(d, -1, 2);
    EXPECT_TRUE(BoundsAre(d, 2, -1, 12, 14));
    // Only the strip from 13 to 14 lies within the region, whose right edge is 14, so a partial
    // overlap has to count.
    Rect inside = {9, 13, 11, 20};
    EXPECT_TRUE(RectInRgn(&inside, d));
    SetEmptyRgn(d);
    EXPECT_TRUE(EmptyRgn(d));
    DisposeRegion(d);
}

TEST_F(RegionsTest, BitMapGivesItsBoundsWhateverThePixels)
{
    BitMap map = {nullptr, 0, Rect{10, 20, 30, 40}};
    EXPECT_EQ(BitMapToRegion(a, &map), noErr);
    EXPECT_TRUE(BoundsAre(a, 10, 20, 30, 40));
}

TEST_F(RegionsTest, NullHandlesRaiseWhereChecked)
{
    // The unary plus turns each lambda into a plain function pointer; without it the three would
    // have different types and could not share one list.
    for (auto call : {+[] { DisposeRegion(nullptr); }, +[] { AssignRegion(nullptr, nullptr); },
                      +[] { SetEmptyRgn(nullptr); }}) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const LException& e) {
            EXPECT_EQ(e.GetErrorCode(), int32_t('nilP'));
        }
    }
    // The unchecked calls fail quietly.
    UnionRgn(nullptr, nullptr, nullptr);
    // A null handle does not count as empty, although its bounds read as all zeros.
    EXPECT_FALSE(EmptyRgn(nullptr));
}
