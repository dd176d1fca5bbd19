// The motion blur's area sampler, its quad and mesh modes and its process, against sums worked by
// hand and against one another where the rules make two renders equal.
#include "effects/motionblur/MotionBlurProcess.h"
#include "effects/motionblur/MotionBlurResample.h"
#include "imaging/JobBatch.h"
#include "port/LException.h"
#include "port/MacTypes.h"
#include "tests/effects/EffectTestSupport.h"
#include "tests/support/AllocationFailure.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const FloatPoint kNoQuad[4] = {};

// A resampler over the source for the sampler's own operations (quad mode, one upright sub-frame).
std::unique_ptr<MotionBlurResample> Sampler(const PixWorld& source)
{
    const float h = float(source.Height()), w = float(source.Width());
    const FloatPoint quad[4] = {{0, 0}, {0, w}, {h, w}, {h, 0}};
    return std::make_unique<MotionBlurResample>(&source, source.Height(), source.Width(), 0, 0, quad, quad);
}

// Every grid point its own corner, displaced by up to `spread` 24.8 units (0: the identity).
void FillMesh(MeshGrid& mesh, uint32_t seed, int32_t spread, int32_t dv = 0, int32_t dh = 0)
{
    ReferenceRandom random(seed);
    for (int32_t r = 0; r < mesh.rows; ++r) {
        mesh.rowActive[r] = 1;
        mesh.rowFirst[r] = 0;
        mesh.rowLast[r] = mesh.cols - 1;
        for (int32_t c = 0; c < mesh.cols; ++c) {
            const int32_t jv = spread ? int32_t(random.Next() % uint32_t(2 * spread + 1)) - spread : 0;
            const int32_t jh = spread ? int32_t(random.Next() % uint32_t(2 * spread + 1)) - spread : 0;
            mesh.Row(r)[c] = MeshPoint{r * 256 + jv + dv, c * 256 + jh + dh};
        }
    }
}

struct Frame {
    Frame(int width, int height, uint32_t seed) : source(effect_test::RandomWorld(width, height, seed))
    {
        target = pixworld_test::FilledWorld(width, height, 0x01020304u);
    }
    std::unique_ptr<PixWorld> source;
    std::unique_ptr<PixWorld> target;
};

}  // namespace

TEST(MotionBlurSampler, ResolveCoverage)
{
    struct Case {
        uint64_t red, green, blue, alphaSum, area, alphaWeight;
        uint32_t pixel;
    } cases[] = {
        // Only transparent area: transparent black.
        {0, 0, 0, 0, 3 * 65536, 0, 0u},
        {5, 5, 5, 9, 65536, 0, 0u},
        // Small sums: colour x 255 / alpha weight, alpha x 255 / area.
        {38550, 0, 25700, 65536, 65536, 65536, 0xFF950063u},
        {32768, 65280, 1799, 65536, 131072, 65280, 0x7F80FF07u},
        // Area above 2^24 - 1: the area is divided by 255 first; alpha capped at 255.
        {1048576, 0, 0, 33554432, 33554432, 1048576, 0xFFFF0000u},
        {1048576, 0, 0, 16777216, 33554432, 1048576, 0x7FFF0000u},
        // Alpha weight above 2^24 - 1 too: colours sum / (weight / 255), capped.
        {33554432ull * 100 / 255, 0, 33554432ull * 300 / 255, 33554432, 33554432, 33554432, 0xFF6400FFu},
    };
    for (const Case& c : cases) {
        CoverageSum sum;
        sum.red = c.red;
        sum.green = c.green;
        sum.blue = c.blue;
        sum.alphaSum = c.alphaSum;
        sum.area = c.area;
        sum.alphaWeight = c.alphaWeight;
        uint32_t out = 0xDEADBEEFu;
        MotionBlurResample::ResolveCoverage(sum, &out);
        EXPECT_EQ(c.pixel, out) << std::hex << c.pixel;
    }
}

TEST(MotionBlurSampler, BoxesInsideAndPartlyOutside)
{
    // Opaque pixels: (0, 0) red 200, (0, 1) red 100, blue 100 and 50 in row 1.
    const auto source = pixworld_test::FilledWorld(2, 2, 0xFF000000u);
    source->PixelRow(0)[0] = 0xFFC80000u;
    source->PixelRow(0)[1] = 0xFF640000u;
    source->PixelRow(1)[0] = 0xFF000064u;
    source->PixelRow(1)[1] = 0xFF000032u;
    const auto s = Sampler(*source);
    // Classes: a box reaching the right edge exactly is partly outside; one ending at 0 too.
    EXPECT_EQ(0, s->ClassifyBox(0, 511, 0, 511));
    EXPECT_EQ(1, s->ClassifyBox(0, 512, 0, 256));
    EXPECT_EQ(1, s->ClassifyBox(-256, 0, 0, 256));
    EXPECT_EQ(2, s->ClassifyBox(-512, -1, 0, 256));
    EXPECT_EQ(2, s->ClassifyBox(512, 800, 0, 256));

    // [128, 384) x [0, 256): half of each row-0 pixel as corners of 32768: red 200 x 128.5 + 100 x
    // 128.5 = 38550, the bottom row weighs 0.
    CoverageSum inside;
    s->IntegrateBox(128, 384, 0, 256, &inside);
    EXPECT_EQ(38550u, inside.red);
    EXPECT_EQ(0u, inside.blue);
    EXPECT_EQ(65536u, inside.area);
    EXPECT_EQ(65536u, inside.alphaWeight);
    uint32_t out;
    MotionBlurResample::ResolveCoverage(inside, &out);
    EXPECT_EQ(0xFF950000u, out);  // 149: the average 150, one less

    // [-256, 256) x [256, 512): column -1 outside, pixel (1, 0) whole, column 1 with 0 coverage.
    CoverageSum clipped;
    s->AccumulateClippedBox(-256, 512, 256, 256, &clipped);
    EXPECT_EQ(512u, clipped.area);
    EXPECT_EQ(255u, clipped.alphaWeight);
    EXPECT_EQ(256u, clipped.alphaSum);
    EXPECT_EQ(100u, clipped.blue);  // 100 x 255 x 32897 >> 23
    CoverageSum total;
    s->AddBox(SourceBox{-256, 256, 256, 512}, 1, &total);
    MotionBlurResample::ResolveCoverage(total, &out);
    EXPECT_EQ(0x7F000064u, out);  // half covered: alpha 127, the colour kept
    // Wholly outside: its area alone.
    CoverageSum outside;
    s->AddBox(SourceBox{-900, -400, 0, 300}, 2, &outside);
    EXPECT_EQ(uint64_t(500 * 300), outside.area);
    EXPECT_EQ(0u, outside.alphaWeight);
}

TEST(MotionBlurSampler, AnOpaqueOneColourBoxResolvesToItsColourOrOneLess)
{
    const auto source = pixworld_test::FilledWorld(24, 20, 0xFF80FF07u);
    const auto s = Sampler(*source);
    ReferenceRandom random(5);
    for (int i = 0; i < 3000; ++i) {
        const int32_t w = 256 + int32_t(random.Next() % 3000);
        const int32_t h = 256 + int32_t(random.Next() % 3000);
        const int32_t x0 = int32_t(random.Next() % uint32_t(24 * 256 - w));
        const int32_t y0 = int32_t(random.Next() % uint32_t(20 * 256 - h));
        ASSERT_EQ(0, s->ClassifyBox(x0, x0 + w, y0, y0 + h));
        CoverageSum sum;
        s->IntegrateBox(x0, x0 + w, y0, y0 + h, &sum);
        uint32_t out;
        MotionBlurResample::ResolveCoverage(sum, &out);
        ASSERT_EQ(0xFFu, out >> 24) << x0 << " " << y0 << " " << w << " " << h;
        const uint32_t r = (out >> 16) & 255, g = (out >> 8) & 255, b = out & 255;
        ASSERT_TRUE(r == 128 || r == 127) << r;
        ASSERT_TRUE(g == 255 || g == 254) << g;
        ASSERT_TRUE(b == 7 || b == 6) << b;
    }
    // One whole pixel as a corner of 65536: 255 -> 254, 128 -> 127.
    CoverageSum one;
    s->IntegrateBox(512, 768, 256, 512, &one);
    uint32_t out;
    MotionBlurResample::ResolveCoverage(one, &out);
    EXPECT_EQ(0xFF7FFE06u, out);
}

TEST(MotionBlurQuad, StartEqualToEndGivesThePictureOfOneSubFrame)
{
    TestHost host;
    const FloatPoint quad[4] = {{2.5f, 3.0f}, {6.0f, 22.0f}, {19.5f, 19.5f}, {16.0f, 0.5f}};  // turned
    for (uint8_t quality = 0; quality <= 3; ++quality) {
        Frame once(26, 22, 3), often(26, 22, 3);
        once.source = effect_test::RandomWorld(18, 14, 8);
        often.source = effect_test::RandomWorld(18, 14, 8);
        MotionBlurProcess a(&host, once.target.get(), once.source.get(), quad, quad, 0, quality);
        MotionBlurProcess b(&host, often.target.get(), often.source.get(), quad, quad, 3, quality);
        a.Process();
        b.Process();
        EXPECT_TRUE(pixworld_test::SamePixels(*once.target, *often.target)) << int(quality);
        EXPECT_FALSE(pixworld_test::SamePixels(*once.target, *pixworld_test::FilledWorld(26, 22, 0x01020304u)));
    }
}

TEST(MotionBlurQuad, ARectangleMovingDownCoversTheRowsBetweenItsFirstAndLastPlacement)
{
    TestHost host;
    const auto source = pixworld_test::FilledWorld(10, 4, 0xFFC86432u);
    const auto target = pixworld_test::FilledWorld(20, 20, 0x01020304u);
    // From rows 0 .. 4 to rows 16 .. 20: sub-frames at rows 0, 4, 8 and 12 (quality 0, n = 2).
    const FloatPoint start[4] = {{0, 5}, {0, 15}, {4, 15}, {4, 5}};
    const FloatPoint end[4] = {{16, 5}, {16, 15}, {20, 15}, {20, 5}};
    MotionBlurProcess process(&host, target.get(), source.get(), start, end, 2, 0);
    process.Process();
    // Row 9 lies under sub-frame 2 alone: one whole opaque pixel (each colour x 257 / 256) and three
    // footprints of transparent area: colours 199, 99, 49, alpha 65536 x 255 / 262144 = 63. Column
    // 14's box reaches the source's right edge and is summed by rows: its colours stay whole.
    for (int32_t c = 0; c < 20; ++c)
        EXPECT_EQ(c >= 5 && c < 14 ? 0x3FC76331u : (c == 14 ? 0x3FC86432u : 0x01020304u), target->PixelRow(9)[c])
            << c;
    // Row 2 lies under sub-frame 0 only as well.
    EXPECT_EQ(0x3FC76331u, target->PixelRow(2)[7]);
}

TEST(MotionBlurQuad, ATooLargeSubFrameRendersNothing)
{
    TestHost host;
    const auto source = effect_test::RandomWorld(400, 4, 1);
    const auto target = pixworld_test::FilledWorld(20, 10, 0x01020304u);
    const FloatPoint start[4] = {{0, 0}, {0, 20}, {10, 20}, {10, 0}};
    const FloatPoint end[4] = {{4, 8}, {4, 9}, {5, 9}, {5, 8}};  // 400 source columns on one pixel
    MotionBlurProcess process(&host, target.get(), source.get(), start, end, 1, 2);
    process.Process();
    EXPECT_TRUE(pixworld_test::SamePixels(*pixworld_test::FilledWorld(20, 10, 0x01020304u), *target));
}

TEST(MotionBlurMesh, IdentityMeshWithoutMotionIsTheSourceAsWholePixels)
{
    TestHost host;
    const auto source = pixworld_test::FilledWorld(9, 7, 0xFF80FF07u);
    const auto target = pixworld_test::FilledWorld(9, 7, 0);
    MeshGrid mesh(*target, 0);
    FillMesh(mesh, 0, 0);
    // n = 0 at quality 0 never reads the end mesh: none is given.
    MotionBlurProcess process(&host, target.get(), source.get(), &mesh, nullptr, 0, 0);
    process.Process();
    for (int32_t r = 0; r < 7; ++r)
        for (int32_t c = 0; c < 9; ++c) {
            // Inside: one whole pixel as a corner of 65536; on the right and bottom edge the box
            // reaches the border and is integrated as partly outside, by row sums.
            const bool edge = r == 6 || c == 8;
            EXPECT_EQ(edge ? 0xFF80FF07u : 0xFF7FFE06u, target->PixelRow(r)[c]) << r << ", " << c;
        }
    // A second mesh is the same picture, whatever its points.
    const auto again = pixworld_test::FilledWorld(9, 7, 0);
    MeshGrid wild(*target, 0);
    FillMesh(wild, 4, 100000);
    MotionBlurProcess withEnd(&host, again.get(), source.get(), &mesh, &wild, 0, 0);
    withEnd.Process();
    EXPECT_TRUE(pixworld_test::SamePixels(*target, *again));
}

TEST(MotionBlurMesh, PooledJobsGiveTheBytesOfOneInline)
{
    TestHost single;
    TestHost multi(4);
    ASSERT_NE(nullptr, multi.GetWorkerPool());
    for (uint8_t quality = 0; quality <= 2; ++quality) {
        Frame inlineRender(37, 80, 6), pooled(37, 80, 6);
        MeshGrid start(*inlineRender.target, 0), end(*inlineRender.target, 0);
        FillMesh(start, 1, 300);
        FillMesh(end, 2, 300, 500, -700);
        MotionBlurProcess a(&single, inlineRender.target.get(), inlineRender.source.get(), &start, &end, 2, quality);
        MotionBlurProcess b(&multi, pooled.target.get(), pooled.source.get(), &start, &end, 2, quality);
        EXPECT_EQ(1, a.groupCount);
        a.Process();
        b.Process();
        // Five rows a group at least: sixteen groups over the eighty rows, several for each share.
        EXPECT_EQ(16, b.groupCount);
        EXPECT_TRUE(pixworld_test::SamePixels(*inlineRender.target, *pooled.target)) << int(quality);
        EXPECT_EQ(0, b.aborted);
    }
    // Quad mode too.
    Frame inlineRender(40, 30, 7), pooled(40, 30, 7);
    const FloatPoint start[4] = {{1, 2}, {3, 30}, {26, 28}, {24, 0}};
    const FloatPoint end[4] = {{4, 8}, {2, 36}, {28, 38}, {30, 10}};
    MotionBlurProcess a(&single, inlineRender.target.get(), inlineRender.source.get(), start, end, 3, 1);
    MotionBlurProcess b(&multi, pooled.target.get(), pooled.source.get(), start, end, 3, 1);
    a.Process();
    b.Process();
    EXPECT_TRUE(pixworld_test::SamePixels(*inlineRender.target, *pooled.target));
}

TEST(MotionBlurProcess, PooledGroupsShareOutTheRenderedRowsAndCoverEveryRow)
{
    TestHost single;
    TestHost multi(4);
    ASSERT_NE(nullptr, multi.GetWorkerPool());
    // The source only on the bottom rows (quad mode), or only the bottom rows valid (mesh mode):
    // the groups there are shorter than those over the empty rows above.
    auto checkGroups = [](const MotionBlurProcess& p, int32_t height) {
        ASSERT_EQ(16, p.groupCount);
        EXPECT_EQ(0, p.firstLine[0]);
        EXPECT_EQ(height - 1, p.lastLine[15]);
        for (int32_t k = 0; k < 16; ++k) {
            EXPECT_LE(p.firstLine[k], p.lastLine[k]) << k;
            if (k > 0) {
                EXPECT_EQ(p.lastLine[k - 1] + 1, p.firstLine[k]) << k;
            }
        }
        EXPECT_GT(p.lastLine[0] - p.firstLine[0], 2 * (p.lastLine[15] - p.firstLine[15])) << p.lastLine[0];
    };
    {
        Frame inlineRender(40, 160, 3), pooled(40, 160, 3);
        const FloatPoint start[4] = {{100, 2}, {101, 38}, {158, 37}, {157, 1}};
        const FloatPoint end[4] = {{104, 4}, {105, 40}, {162, 39}, {161, 3}};
        MotionBlurProcess a(&single, inlineRender.target.get(), inlineRender.source.get(), start, end, 2, 0);
        MotionBlurProcess b(&multi, pooled.target.get(), pooled.source.get(), start, end, 2, 0);
        a.Process();
        b.Process();
        checkGroups(b, 160);
        EXPECT_TRUE(pixworld_test::SamePixels(*inlineRender.target, *pooled.target));
    }
    {
        Frame inlineRender(40, 160, 4), pooled(40, 160, 4);
        MeshGrid start(*inlineRender.target, 0), end(*inlineRender.target, 0);
        FillMesh(start, 5, 200);
        FillMesh(end, 6, 200, 300, -400);
        for (int32_t r = 0; r < 110; ++r)
            start.rowActive[r] = 0;
        MotionBlurProcess a(&single, inlineRender.target.get(), inlineRender.source.get(), &start, &end, 1, 0);
        MotionBlurProcess b(&multi, pooled.target.get(), pooled.source.get(), &start, &end, 1, 0);
        a.Process();
        b.Process();
        checkGroups(b, 160);
        EXPECT_TRUE(pixworld_test::SamePixels(*inlineRender.target, *pooled.target));
    }
}

TEST(MotionBlurMesh, QualityOneAndTwoTakeAtMostEightIntervals)
{
    TestHost host;
    for (uint8_t quality : {uint8_t(1), uint8_t(2)}) {
        Frame three(20, 12, 9), four(20, 12, 9);
        MeshGrid start(*three.target, 0), end(*three.target, 0);
        FillMesh(start, 3, 200);
        FillMesh(end, 5, 200, -300, 900);
        MotionBlurProcess a(&host, three.target.get(), three.source.get(), &start, &end, 3, quality);
        MotionBlurProcess b(&host, four.target.get(), four.source.get(), &start, &end, 4, quality);
        a.Process();
        b.Process();
        EXPECT_TRUE(pixworld_test::SamePixels(*three.target, *four.target));
    }
}

TEST(MotionBlurMesh, RowsAfterSkippedRowsBuildTheirOwnTopCorners)
{
    TestHost host;
    Frame gapped(16, 24, 4), whole(16, 24, 4);
    MeshGrid startGapped(*gapped.target, 0), start(*whole.target, 0), end(*whole.target, 0);
    FillMesh(startGapped, 8, 200);
    FillMesh(start, 8, 200);
    FillMesh(end, 9, 200, 300, 300);
    startGapped.rowActive[10] = 0;  // rows 9 and 10 are skipped
    MotionBlurProcess a(&host, gapped.target.get(), gapped.source.get(), &startGapped, &end, 1, 2);
    MotionBlurProcess b(&host, whole.target.get(), whole.source.get(), &start, &end, 1, 2);
    a.Process();
    b.Process();
    for (int32_t r = 0; r < 24; ++r) {
        if (r == 9 || r == 10) {
            for (int32_t c = 0; c < 16; ++c)
                ASSERT_EQ(0x01020304u, gapped.target->PixelRow(r)[c]) << r;
        } else {
            EXPECT_TRUE(effect_test::SameRow(*gapped.target, *whole.target, r)) << r;
        }
    }
}

TEST(MotionBlurMesh, SamplesAllOutsideTheSourceAreTransparent)
{
    TestHost host;
    Frame f(10, 8, 2);
    MeshGrid start(*f.target, 0), end(*f.target, 0);
    FillMesh(start, 0, 0, -100000, 0);
    FillMesh(end, 0, 0, -90000, 5000);
    MotionBlurProcess process(&host, f.target.get(), f.source.get(), &start, &end, 2, 1);
    process.Process();
    EXPECT_TRUE(pixworld_test::SamePixels(*pixworld_test::FilledWorld(10, 8, 0), *f.target));
}

TEST(MotionBlurProcess, AnInlineAbortStopsAtRow64AndEveryJobsAbortIsReported)
{
    {
        TestHost host;
        Frame f(12, 150, 3);
        MeshGrid mesh(*f.target, 0);
        FillMesh(mesh, 0, 0);
        host.SetAbortAfter(1);  // row 0 polls 0, row 64 stops
        MotionBlurProcess process(&host, f.target.get(), f.source.get(), &mesh, nullptr, 0, 0);
        process.Process();
        EXPECT_EQ(1, process.aborted);
        EXPECT_EQ(2, host.abortPolls.load());
        EXPECT_NE(0x01020304u, f.target->PixelRow(63)[0]);
        for (int32_t r = 64; r < 150; ++r)
            ASSERT_EQ(0x01020304u, f.target->PixelRow(r)[0]) << r;
    }
    {
        // Fifteen groups of ten rows (sixteen asked) that all run inline, as the pool took none:
        // the poll at row 64 stops the group holding it and every group after it.
        TestHost host(4);
        ASSERT_NE(nullptr, host.GetWorkerPool());
        Frame f(12, 150, 3);
        const FloatPoint quad[4] = {{0, 0}, {0, 12}, {150, 12}, {150, 0}};
        host.SetAbortAfter(1);
        SetJobPostFailuresForTest(16);
        MotionBlurProcess process(&host, f.target.get(), f.source.get(), quad, quad, 0, 0);
        process.Process();
        SetJobPostFailuresForTest(0);
        EXPECT_EQ(15, process.groupCount);
        EXPECT_EQ(1, process.aborted);
        EXPECT_EQ(2, host.abortPolls.load());  // rows 0 and 64
        EXPECT_NE(0x01020304u, f.target->PixelRow(63)[0]);
        for (int32_t r = 64; r < 150; ++r)
            ASSERT_EQ(0x01020304u, f.target->PixelRow(r)[0]) << r;
    }
    {
        // On the pool only the calling thread's share polls: its first poll, on the first row,
        // stops it, and the pool's threads take no group after it.
        TestHost host(4);
        Frame f(12, 150, 3);
        const FloatPoint quad[4] = {{0, 0}, {0, 12}, {150, 12}, {150, 0}};
        host.SetAbortAfter(0);
        MotionBlurProcess process(&host, f.target.get(), f.source.get(), quad, quad, 0, 0);
        process.Process();
        EXPECT_EQ(1, process.aborted);
        EXPECT_EQ(1, host.abortPolls.load());
        EXPECT_EQ(0x01020304u, f.target->PixelRow(0)[0]);
    }
}

TEST(MotionBlurProcess, RefusalsAndFailedAllocationsPassOn)
{
    TestHost host;
    Frame f(8, 6, 1);
    MeshGrid mesh(*f.target, 0);
    FillMesh(mesh, 0, 0);
    const auto tall = pixworld_test::FilledWorld(8, 9, 0);
    MeshGrid small(*pixworld_test::FilledWorld(8, 3, 0), 0);
    const FloatPoint quad[4] = {{0, 0}, {0, 8}, {6, 8}, {6, 0}};
    auto refused = [&](auto make) {
        try {
            make();
            ADD_FAILURE() << "built";
        } catch (const LException& e) {
            EXPECT_EQ(paramErr, e.GetErrorCode());
        }
    };
    refused([&] { MotionBlurProcess p(&host, f.target.get(), f.source.get(), &mesh, &mesh, 1, 3); });
    refused([&] { MotionBlurProcess p(&host, f.target.get(), f.source.get(), &mesh, &mesh, 5, 0); });
    refused([&] { MotionBlurProcess p(&host, f.target.get(), f.source.get(), &mesh, nullptr, 1, 0); });
    refused([&] { MotionBlurProcess p(&host, f.target.get(), f.source.get(), nullptr, &mesh, 0, 0); });
    refused([&] { MotionBlurProcess p(&host, f.target.get(), f.source.get(), &small, &small, 0, 0); });
    refused([&] { MotionBlurProcess p(&host, tall.get(), f.source.get(), &mesh, &mesh, 0, 0); });
    refused([&] { MotionBlurProcess p(&host, f.target.get(), f.source.get(), quad, nullptr, 0, 0); });
    refused([&] { MotionBlurProcess p(&host, f.target.get(), f.source.get(), kNoQuad, kNoQuad, 0, 4); });
    refused([&] { MotionBlurResample r(f.source.get(), 8, 1, 3); });

    for (bool quadMode : {false, true}) {
        auto render = [&] {
            if (quadMode) {
                MotionBlurProcess p(&host, f.target.get(), f.source.get(), quad, quad, 2, 3);
                p.Process();
            } else {
                MotionBlurProcess p(&host, f.target.get(), f.source.get(), &mesh, &mesh, 2, 1);
                p.Process();
            }
        };
        const int count = CountAllocations(render);
        EXPECT_GE(count, quadMode ? 8 : 9);
        for (int failing = 0; failing < count; ++failing) {
            FailingAllocation fail(failing);
            try {
                render();
                ADD_FAILURE() << failing;
            } catch (const LException& e) {
                EXPECT_EQ(memFullErr, e.GetErrorCode()) << failing;
            }
        }
    }
}
