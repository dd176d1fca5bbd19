#include "imaging/AngleRowRecord.h"

#include "imaging/PixWorld.h"
#include "imaging/PixelChooser.h"
#include "tests/support/ChooserSettings.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using chooser_settings::Shape;

std::unique_ptr<PixWorld> MakeWorld(int width, int height)
{
    Rect r{0, 0, int16_t(height), int16_t(width)};
    return std::make_unique<PixWorld>(&r);
}

TEST(AngleRowRecordTest, ClassifiesAndFindsHardEdgesAlongALine)
{
    AngleRowRecord rec{};
    rec.spanCount = 2;
    rec.spans[0] = {1, 2.5f, 4.2f};   // out | soft | in
    rec.spans[1] = {2, 7.0f, 9.5f};   // in | soft | out
    struct {
        int32_t c, width;
        uint8_t kind;
        int32_t end;
    } cases[] = {
        {0, 20, kAngleOut, 2}, {3, 20, kAngleSoft, 4}, {5, 20, kAngleIn, 7},
        {8, 20, kAngleSoft, 9}, {8, 9, kAngleSoft, 9}, {10, 20, kAngleOut, 20},
    };
    for (const auto& k : cases) {
        AngleSpan s;
        rec.ClassifyAt(&s, k.c, k.width);
        EXPECT_EQ(k.kind, s.kind) << k.c;
        EXPECT_EQ(k.end, s.end) << k.c;
    }
    HardEdge e;
    rec.FindHardEdge(&e, 2);
    EXPECT_EQ(1, e.kind);
    EXPECT_FLOAT_EQ(2.5f, e.x);
    rec.FindHardEdge(&e, 9);
    EXPECT_EQ(2, e.kind);
    EXPECT_FLOAT_EQ(9.5f, e.x);
    rec.FindHardEdge(&e, 4);   // the soft side of a band is no hard edge
    EXPECT_EQ(0, e.kind);

    AngleRowRecord inside{};
    inside.inFlag = 1;
    AngleSpan s;
    inside.ClassifyAt(&s, 3, 11);
    EXPECT_EQ(kAngleIn, s.kind);
    EXPECT_EQ(11, s.end);
}

TEST(AngleRowRecordTest, CornerKinds)
{
    EXPECT_EQ(kAngleIn, CombineCornerKinds(0, 0, 0, 0));
    EXPECT_EQ(kAngleOut, CombineCornerKinds(1, 1, 1, 1));
    EXPECT_EQ(kAngleSoft, CombineCornerKinds(2, 2, 2, 2));
    EXPECT_EQ(kAngleSoft, CombineCornerKinds(0, 2, 0, 0));
    EXPECT_EQ(kAngleEdge, CombineCornerKinds(0, 1, 0, 0));
    EXPECT_EQ(kAngleEdge, CombineCornerKinds(2, 2, 1, 2));
}

TEST(AngleRowRecordTest, QuarterZeroToNinetySetUp)
{
    auto world = MakeWorld(8, 8);
    PixelChooser chooser(false, Shape(kChooseAngle, 4, 4, 0, 90, 0), world.get());
    ASSERT_TRUE(chooser.ok);
    EXPECT_TRUE(chooser.halfOut[0]);
    EXPECT_FALSE(chooser.halfOut[1]);
    EXPECT_EQ(4, chooser.angleBoundaryCount);

    // A lower row line: out, the 90-degree band, in, the 0-degree band, out far to the right.
    const AngleRowRecord& lower = chooser.angleRows[6];
    ASSERT_EQ(2, lower.spanCount);
    EXPECT_EQ(1, lower.spans[0].kind);
    EXPECT_EQ(2, lower.spans[1].kind);
    EXPECT_NEAR(4.0f, lower.spans[0].x0, 1e-4f);
    EXPECT_GE(lower.spans[0].x1, lower.spans[0].x0);
    EXPECT_GT(lower.spans[1].x0, 1000.0f);
    EXPECT_EQ(1e20f, lower.spans[1].x1);

    // The row line through the centre: every ray that is not horizontal crosses at x.
    const AngleRowRecord& centre = chooser.angleRows[4];
    ASSERT_EQ(2, centre.spanCount);
    EXPECT_FLOAT_EQ(4.0f, centre.spans[0].x0);
    EXPECT_FLOAT_EQ(4.0f, centre.spans[0].x1);
    EXPECT_FLOAT_EQ(4.0f, centre.spans[1].x0);

    // Pixels right of and below the centre are chosen, all others not. The 90-degree ray, cast
    // with float radians, leans a hair past 90 and crosses lines 7 and 8 just left of x: the
    // coverage of column 3 there is 256 - trunc(255.99..) = 1.
    for (int r = 0; r < 8; ++r) {
        chooser.RowWeights(int16_t(r));
        for (int c = 0; c < 8; ++c) {
            if (r >= 4 && c >= 4)
                EXPECT_EQ(256, chooser.weights[c]) << r << "," << c;
            else if (c == 3 && r > 4)
                EXPECT_LE(chooser.weights[c], 1) << r << "," << c;
            else
                EXPECT_EQ(0, chooser.weights[c]) << r << "," << c;
        }
    }
}

TEST(AngleRowRecordTest, SymmetricRangeHasOneSpanPerHalf)
{
    auto world = MakeWorld(8, 8);
    PixelChooser chooser(false, Shape(kChooseAngle, 4, 4, -30, 30, 0), world.get());
    ASSERT_TRUE(chooser.ok);
    const float soft = 1.0f / 256.0f;
    ASSERT_EQ(1, chooser.angleSpanCount[0]);
    ASSERT_EQ(1, chooser.angleSpanCount[1]);
    EXPECT_EQ(1, chooser.angleSpanKinds[0][0]);
    EXPECT_EQ(1, chooser.angleSpanKinds[1][0]);
    ASSERT_EQ(2, chooser.angleCrossingCount[0]);
    ASSERT_EQ(2, chooser.angleCrossingCount[1]);
    EXPECT_FLOAT_EQ(-30.0f, chooser.angleCrossings[0][0]);
    EXPECT_FLOAT_EQ(-30.0f + soft, chooser.angleCrossings[0][1]);
    EXPECT_FLOAT_EQ(30.0f, chooser.angleCrossings[1][0]);
    EXPECT_FLOAT_EQ(30.0f - soft, chooser.angleCrossings[1][1]);
}

TEST(AngleRowRecordTest, WholeTurnWithWideSoftnessIsSoftEverywhere)
{
    auto world = MakeWorld(6, 6);
    PixelChooser chooser(false, Shape(kChooseAngle, 3, 3, 0, 360, 200), world.get());
    ASSERT_TRUE(chooser.ok);
    EXPECT_TRUE(chooser.fullCircle);
    EXPECT_TRUE(chooser.noCore);
    EXPECT_EQ(0, chooser.angleBoundaryCount);
    AngleSpan spans[7];
    int32_t count = 0;
    chooser.GetAngleRowSpans(2, spans, &count);
    ASSERT_EQ(1, count);
    EXPECT_EQ(kAngleSoft, spans[0].kind);
    EXPECT_EQ(6, spans[0].end);
}

TEST(AngleRowRecordTest, RowsWhollyInsideAreOneSpan)
{
    // 10..365 takes the whole upper half.
    auto world = MakeWorld(9, 9);
    PixelChooser chooser(false, Shape(kChooseAngle, 4, 6, 10, 365, 0), world.get());
    ASSERT_TRUE(chooser.ok);
    EXPECT_TRUE(chooser.halfIn[0]);
    AngleSpan spans[7];
    int32_t count = 0;
    chooser.GetAngleRowSpans(2, spans, &count);
    ASSERT_EQ(1, count);
    EXPECT_EQ(kAngleIn, spans[0].kind);
    EXPECT_EQ(9, spans[0].end);
}

TEST(AngleRowRecordTest, EdgeCoverageOfCutPixels)
{
    // High edge at 0 degrees through y = r + 0.25: the chosen side is above, a quarter of the pixel.
    auto world = MakeWorld(12, 8);
    PixelChooser below(false, Shape(kChooseAngle, 2, 4.25f, -90, 0, 0), world.get());
    ASSERT_TRUE(below.ok);
    EXPECT_EQ(64, below.AngleEdgeWeight(4, 9, 0));

    // High edge at 90 degrees cutting the pixel at c + 0.25: the chosen side is to the right.
    PixelChooser quarter(false, Shape(kChooseAngle, 4.25f, 4.5f, 0, 90, 0), world.get());
    ASSERT_TRUE(quarter.ok);
    EXPECT_EQ(192, quarter.AngleEdgeWeight(4, 4, 0));
    // Wholly on either side.
    EXPECT_EQ(256, quarter.AngleEdgeWeight(4, 6, 0));
    EXPECT_EQ(0, quarter.AngleEdgeWeight(4, 1, 0));
}

// A row whose runs outnumber one span list (found by search over ranges, centres and field rows):
// the list stops at column 32, the rest of the row must still be weighed, not keep old values.
TEST(AngleRowRecordTest, RowWithMoreRunsThanOneListIsCompleted)
{
    auto world = MakeWorld(40, 12);
    PixelChooser chooser(true, Shape(kChooseAngle, 16.6f, 8.75f, -13, 346, 2), world.get());
    ASSERT_TRUE(chooser.ok);
    AngleSpan spans[7];
    int32_t count = 0;
    chooser.GetAngleRowSpans(7, spans, &count);
    ASSERT_EQ(7, count);
    ASSERT_LT(spans[6].end, 40);

    for (int c = 0; c < 40; ++c)
        chooser.weights[c] = 12345;
    chooser.WeighRowByShape(7);
    for (int c = 0; c < 40; ++c) {
        EXPECT_GE(chooser.weights[c], 0) << c;
        EXPECT_LE(chooser.weights[c], 256) << c;
    }
    // Columns 35 on look about 7 degrees above the horizontal: well inside -13..346.
    for (int c = 35; c < 40; ++c)
        EXPECT_EQ(256, chooser.weights[c]) << c;
}

}  // namespace
