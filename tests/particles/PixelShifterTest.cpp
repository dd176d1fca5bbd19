// The pixel shifter: its visit order, swaps that keep every pixel, reproducibility, and the
// rectangles too thin to walk.
#include "particles/PixelShifter.h"
#include "tests/particles/ParticleTestSupport.h"
#include "tests/support/GuardedMemory.h"
#include "tests/support/PixWorldHelpers.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <utility>
#include <vector>

using namespace particle_test;

namespace {

// Takes the width first, while the braces fill Rect as top, left, bottom, right: Frame(23, 17) has
// bottom 17 and right 23.
Rect Frame(int w, int h)
{
    return Rect{0, 0, int16_t(h), int16_t(w)};
}

// Every pixel different.
void FillUnique(PixWorld& w)
{
    // Row and column share the colour bits as y << 12 | x, so values stay distinct and the alpha
    // stays 255 while both are below 4096. Pixel (3, 2) becomes 0xFF002003.
    for (int y = 0; y < w.Height(); ++y)
        for (int x = 0; x < w.Width(); ++x)
            w.PixelRow(y)[x] = 0xFF000000u | uint32_t(y << 12 | x);
}

// Sorting drops the positions, so two equal results mean the same pixel values the same number of
// times, wherever they lie. A copy in place of a swap would double one value and lose another.
std::vector<uint32_t> Sorted(const PixWorld& w)
{
    std::vector<uint32_t> v = pixworld_test::Pixels(w);
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

TEST(PixelShifter, FiveByThreeVisitOrder)
{
    std::vector<std::pair<int, int>> visits;
    // The corner bounds are inclusive, so 0..4 by 0..2 is five by three, and Point takes the
    // vertical coordinate first.
    PixelShifter::WalkInOrder(0, 0, 4, 2, Point{1, 1}, [&](int32_t x, int32_t y) { visits.push_back({x, y}); });
    // The walk is no plain scan: 26 visits fall on 13 different pixels, (1, 1) comes four times,
    // and (3, 1) and (4, 1) never come. Order and repeats both count, because swaps made in
    // another order give another picture.
    const std::vector<std::pair<int, int>> expected = {
        {4, 0}, {4, 2}, {3, 0}, {3, 2}, {2, 0}, {0, 0}, {1, 0}, {1, 0}, {2, 1}, {2, 2}, {0, 0}, {0, 2}, {2, 0},
        {2, 2}, {1, 0}, {1, 2}, {1, 0}, {1, 2}, {0, 1}, {0, 1}, {2, 1}, {2, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}};
    EXPECT_EQ(visits, expected);
}

TEST(PixelShifter, EveryVisitInsideForManyRectanglesAndCentres)
{
    for (int w = 1; w <= 9; ++w)
        for (int h = 1; h <= 9; ++h)
            for (int cx = -2; cx <= w + 2; cx += 3)
                for (int cy = -2; cy <= h + 2; cy += 3) {
                    int count = 0;
                    // Gathered in a flag and asserted after the walk, since a failing ASSERT
                    // inside the lambda would leave only the lambda.
                    bool inside = true;
                    // The rectangle starts at (2, 3), so a walk that took the origin for zero
                    // would show. Some centres lie outside it, as at -2, and must not pull a visit
                    // out.
                    PixelShifter::WalkInOrder(2, 3, 2 + w - 1, 3 + h - 1, Point{int16_t(cy), int16_t(cx)},
                                              [&](int32_t x, int32_t y) {
                                                  ++count;
                                                  inside = inside && x >= 2 && x < 2 + w && y >= 3 && y < 3 + h;
                                              });
                    ASSERT_TRUE(inside) << w << "x" << h;
                    // The limits differ by axis: 2x3 is walked, 2x2 and 1x9 are not.
                    if (w < 2 || h < 3)
                        ASSERT_EQ(count, 0) << w << "x" << h;
                    else
                        ASSERT_GT(count, 0) << w << "x" << h;
                }
}

TEST(PixelShifter, SwapsKeepEveryPixelAndRepeat)
{
    TestHost host;
    Rect r = Frame(23, 17);
    for (uint8_t mode : {0, 1, 2}) {
        PixWorld image(&r), again(&r);
        FillUnique(image);
        const std::vector<uint32_t> before = Sorted(image);
        PixelShifter shifter(&host, r);
        shifter.Shift(image, 1.0, 0.3, 0.8, Point{5, 7}, mode, 11);
        EXPECT_EQ(Sorted(image), before) << int(mode);
        EXPECT_FALSE(pixworld_test::SamePixels(image, again)) << int(mode);
        FillUnique(again);
        // The same shifter, seed and starting pixels must give the same picture, so nothing left
        // over from the first call may affect the second.
        shifter.Shift(again, 1.0, 0.3, 0.8, Point{5, 7}, mode, 11);
        EXPECT_TRUE(pixworld_test::SamePixels(image, again)) << int(mode);
    }
    // Field rendering changes the vertical reach, still only by swaps.
    host.fieldRendering = true;
    PixWorld image(&r);
    FillUnique(image);
    const std::vector<uint32_t> before = Sorted(image);
    // This shifter is built after the flag is set, so the check holds whether the flag is read at
    // construction or during the shift.
    PixelShifter(&host, r).Shift(image, 1.0, 0.5, 0.8, Point{5, 7}, 2, 3);
    EXPECT_EQ(Sorted(image), before);
}

TEST(PixelShifter, DistanceOrFractionZeroTouchesNothing)
{
    TestHost host;
    Rect r = Frame(9, 7);
    PixWorld image(&r), original(&r);
    FillUnique(image);
    FillUnique(original);
    SeedReferenceRandom(1234);
    // Seed 77 is passed below, yet this state must survive both calls: a shift with nothing to do
    // returns before it seeds the generator.
    const uint32_t state = ThreadReferenceRandom().state;
    PixelShifter shifter(&host, r);
    shifter.Shift(image, 1.0, 0.0, 0.0, Point{3, 3}, 0, 77);
    shifter.Shift(image, 0.0, 0.5, 0.0, Point{3, 3}, 1, 77);
    EXPECT_EQ(ThreadReferenceRandom().state, state);
    EXPECT_TRUE(pixworld_test::SamePixels(image, original));
}

TEST(PixelShifter, ThinImagesAreLeftAlone)
{
    TestHost host;
    // Each size is under two wide or under three high; 9x2 is the tallest that is still skipped.
    const int sizes[][2] = {{1, 9}, {9, 1}, {9, 2}, {1, 1}};
    for (const auto& s : sizes) {
        for (bool bottomUp : {true, false}) {
            for (GuardSide side : {kGuardAfter, kGuardBefore}) {
                GuardedWorld image(s[0], s[1], bottomUp, side);
                FillUnique(image.World());
                const std::vector<uint32_t> before = pixworld_test::Pixels(image.World());
                Rect r = Frame(s[0], s[1]);
                for (uint8_t mode : {0, 1, 2}) {
                    // Unlike the zero cases above, a thin image does get the generator seeded
                    // before the walk turns out empty.
                    PixelShifter(&host, r).Shift(image.World(), 1.0, 5.0, 0.3, Point{0, 0}, mode, 9);
                    // srand(9) and no draw after it.
                    EXPECT_EQ(ThreadReferenceRandom().state, 9u);
                }
                EXPECT_EQ(pixworld_test::Pixels(image.World()), before) << s[0] << "x" << s[1];
            }
        }
    }
}
