/*
 * Checks a two-direction blur, and the sharpening built on it, by comparing pictures pixel for
 * pixel. Most blur tests go through one helper, which applies a SpreadBlur over a copy of the
 * source and returns the result. The plain passes are the reference for the stepped ones, so a
 * blur that falls back must still give the same picture. Other tests build the blur directly to
 * read its kernels and areas, and two count allocations first so that they can make a chosen one
 * fail.
 */
#include "filters/convolution/SpreadBlur.h"
#include "filters/convolution/SteppedConvolution.h"
#include "filters/convolution/UnSharpMask.h"

#include "tests/filters/ConvolutionTestSupport.h"
#include "tests/support/AllocationFailure.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

using namespace convolution_test;

namespace {

Rect Whole(const PixWorld& w)
{
    // Rect runs top, left, bottom, right, so the height comes before the width; the casts hold for
    // sides up to 32767.
    return Rect{0, 0, int16_t(w.Height()), int16_t(w.Width())};
}

// The destination starts as a copy of the source, so pixels the blur leaves alone come back as
// source pixels, which several tests rely on. steppedAfter receives the flag as it stands after
// Apply: false there, with stepped passed as true, means the blur fell back to the plain passes.
std::vector<uint32_t> Spread(Host* host, const PixWorld& source, float rx, float ry, int32_t step, bool field,
                             Rect region, uint8_t mode, int32_t mix, float spread, bool stepped,
                             bool* steppedAfter = nullptr)
{
    Rect r = Whole(source);
    PixWorld destination(&r);
    source.CopyInto(destination);
    SpreadBlur blur(host, const_cast<PixWorld*>(&source), &destination, rx, ry, step, field, region, mode, mix,
                    spread, stepped);
    EXPECT_TRUE(blur.ready);
    blur.Apply();
    if (steppedAfter != nullptr)
        *steppedAfter = blur.stepped;
    return Pixels(destination);
}

}  // namespace

TEST(SpreadBlur, SteppedPassesEqualThePlainPassesOfTheSameKernels)
{
    TestHost host;
    auto source = RandomWorld(90, 70, 12);
    struct Case {
        float rx, ry, spread;
        int32_t step;
    };
    // The last two cases have no radius in one direction, so only the other has anything to blur;
    // the third and fifth add spread.
    const Case cases[] = {{3.0f, 5.0f, 0.0f, 28}, {9.5f, 2.0f, 0.0f, 14}, {6.0f, 6.0f, 0.6f, 50}, {0.0f, 4.0f, 0.0f, 28},
                          {2.5f, 0.0f, 1.0f, 14}};
    for (const Case& c : cases) {
        bool stepped = false;
        const auto fast = Spread(&host, *source, c.rx, c.ry, c.step, false, Whole(*source), 0, 256, c.spread, true,
                                 &stepped);
        EXPECT_TRUE(stepped);
        EXPECT_EQ(fast, Spread(&host, *source, c.rx, c.ry, c.step, false, Whole(*source), 0, 256, c.spread, false))
            << c.rx << " " << c.ry;
    }
    TestHost four(4);
    // Four workers must give the same bytes as the single-threaded host: how the lines are shared
    // out may not show.
    EXPECT_EQ(Spread(&host, *source, 7.0f, 3.0f, 14, false, Whole(*source), 0, 256, 0.0f, true),
              Spread(&four, *source, 7.0f, 3.0f, 14, false, Whole(*source), 0, 256, 0.0f, true));
}

TEST(SpreadBlur, NoRadiusCopiesWithoutCompositingAndFieldsHalveTheVerticalRadius)
{
    TestHost host;
    auto source = RandomWorld(40, 30, 3);
    // Multiply at full mix would darken a composite of the image with itself.
    EXPECT_EQ(Spread(&host, *source, 0.0f, 0.0f, 28, false, Whole(*source), 3, 256, 0.0f, true), Pixels(*source));
    EXPECT_EQ(Spread(&host, *source, 0.0f, 0.0f, 28, false, Whole(*source), 3, 256, 0.0f, false), Pixels(*source));

    Rect r = Whole(*source);
    PixWorld destination(&r);
    SpreadBlur columnsOnly(&host, source.get(), &destination, 0.0f, 5.0f, 28, false, r, 0, 256, 0.0f, true);
    EXPECT_EQ(columnsOnly.rowPass, nullptr);
    // With field set, the vertical radius 8 is halved to 4, so both kernels must hold the same
    // weights.
    SpreadBlur field(&host, source.get(), &destination, 4.0f, 8.0f, 28, true, r, 0, 256, 0.0f, true);
    ASSERT_EQ(field.verticalKernel.count, field.horizontalKernel.count);
    EXPECT_EQ(std::vector<int32_t>(field.verticalKernel.weights, field.verticalKernel.weights + field.verticalKernel.count),
              std::vector<int32_t>(field.horizontalKernel.weights,
                                   field.horizontalKernel.weights + field.horizontalKernel.count));
}

TEST(SpreadBlur, RegionIsExactAndNothingOutsideTheColumnAreaChanges)
{
    TestHost host;
    auto source = RandomWorld(720, 480, 4);
    // Ten by ten pixels: rows 200 to 209 and columns 300 to 309, as bottom and right are
    // exclusive.
    const Rect region{200, 300, 210, 310};
    const auto full = Spread(&host, *source, 8.0f, 8.0f, 28, false, Whole(*source), 0, 256, 0.0f, true);
    Rect r = Whole(*source);
    PixWorld destination(&r);
    source->CopyInto(destination);
    SpreadBlur blur(&host, source.get(), &destination, 8.0f, 8.0f, 28, false, region, 0, 256, 0.0f, true);
    const int ch = blur.horizontalKernel.count, cv = blur.verticalKernel.count;
    // The row pass has to start cv rows above the region, because the column pass reads
    // row-blurred pixels from there; starting at row 200 would give the region's top rows wrong
    // input.
    EXPECT_EQ(blur.rowArea.top, 200 - cv);
    EXPECT_EQ(blur.rowArea.left, 300 - ch);
    EXPECT_EQ(blur.columnArea.left, 300);
    EXPECT_EQ(blur.columnArea.bottom, 210 + cv);
    blur.Apply();
    // Sampling every third row and column still hits the region 12 times: rows 201, 204, 207 by
    // columns 300, 303, 306, 309. Pixels straight above or below the region but inside columnArea
    // match neither branch, since the blur may change them.
    for (int y = 0; y < 480; y += 3)
        for (int x = 0; x < 720; x += 3) {
            const uint32_t p = destination.PixelRow(y)[x];
            if (y >= 200 && y < 210 && x >= 300 && x < 310) {
                EXPECT_EQ(p, full[size_t(y * 720 + x)]) << x << "," << y;
            } else if (x < 300 || x >= 310 || y < blur.columnArea.top || y >= blur.columnArea.bottom) {
                EXPECT_EQ(p, source->PixelRow(y)[x]) << x << "," << y;
            }
        }
}

TEST(SpreadBlur, TooManyStepsFallBackToPlainPassesAndTinyImagesAreCopied)
{
    TestHost host;
    auto source = RandomWorld(300, 260, 6);
    // A hundred levels over a wide Gaussian: far more than 50 steps.
    bool stepped = true;
    const auto fallback = Spread(&host, *source, 40.0f, 3.0f, 1, false, Whole(*source), 0, 256, 0.0f, true, &stepped);
    EXPECT_FALSE(stepped);
    EXPECT_EQ(fallback, Spread(&host, *source, 40.0f, 3.0f, 1, false, Whole(*source), 0, 256, 0.0f, false));

    // With so few rows both routes must return the source untouched, although 50 columns would
    // leave room for a row pass.
    for (int height : {1, 2, 3}) {
        auto thin = RandomWorld(50, height, 9);
        EXPECT_EQ(Spread(&host, *thin, 5.0f, 5.0f, 28, false, Whole(*thin), 0, 256, 0.0f, true), Pixels(*thin));
        EXPECT_EQ(Spread(&host, *thin, 5.0f, 5.0f, 28, false, Whole(*thin), 0, 256, 0.0f, false), Pixels(*thin));
    }
}

TEST(SpreadBlur, StepsThatCannotBeMadeFallBackToThePlainPasses)
{
    TestHost host;
    auto source = RandomWorld(90, 70, 21);
    const auto plain = Spread(&host, *source, 6.0f, 4.0f, 28, false, Whole(*source), 0, 256, 0.0f, false);
    // Apply is not called here, so the count covers construction alone.
    const int count = CountAllocations([&] {
        Rect r = Whole(*source);
        PixWorld destination(&r);
        SpreadBlur blur(&host, source.get(), &destination, 6.0f, 4.0f, 28, false, r, 0, 256, 0.0f, true);
    });
    ASSERT_GE(count, 2);  // a stepped pass for each direction
    // Fails each counted allocation in turn; the guard lives for one round, so the next starts
    // with working memory. The reference picture was made before any failure.
    for (int i = 0; i < count; ++i) {
        bool stepped = true;
        std::vector<uint32_t> out;
        FailingAllocation failing(i);
        EXPECT_NO_THROW(out = Spread(&host, *source, 6.0f, 4.0f, 28, false, Whole(*source), 0, 256, 0.0f, true,
                                     &stepped))
            << "allocation " << i;
        EXPECT_FALSE(stepped) << "allocation " << i;
        EXPECT_EQ(out, plain) << "allocation " << i;
    }
    // One host serves all the rounds, so zero means that no fallback raised an alert.
    EXPECT_EQ(host.outOfMemoryAlerts.load(), 0);
}

TEST(SpreadBlur, ARowPassThatWritesNothingLeavesNoOtherPicture)
{
    // The work image keeps its memory from one blur to the next. A row pass over the whole image
    // that cannot get its jobs writes nothing: the column pass must not blur what the last blur
    // left there.
    TestHost pooled(4);
    auto white = MakeWorld(80, 60, [](int, int) { return 0xFFFFFFFFu; });
    auto source = RandomWorld(80, 60, 22);
    // Has to run first: it leaves the kept work image white, which would show in the result if the
    // column pass read it.
    Spread(&pooled, *white, 5.0f, 5.0f, 28, false, Whole(*white), 0, 256, 0.0f, true);
    Rect r = Whole(*source);
    // Same host, radii and step as the failing call below, so that call's constructor makes the
    // same number of allocations and the failure lands just after it.
    const int made = CountAllocations([&] {
        PixWorld destination(&r);
        SpreadBlur blur(&pooled, source.get(), &destination, 5.0f, 5.0f, 28, false, r, 0, 256, 0.0f, true);
    });
    // The first allocation of Apply is the row pass's job array (the work image is the kept one).
    std::vector<uint32_t> out;
    {
        FailingAllocation failing(made);
        out = Spread(&pooled, *source, 5.0f, 5.0f, 28, false, Whole(*source), 0, 256, 0.0f, true);
    }
    EXPECT_EQ(pooled.outOfMemoryAlerts.load(), 1);
    // The helper filled the destination with the source, so getting the source back shows that the
    // column pass wrote nothing either.
    EXPECT_EQ(out, Pixels(*source));
}

TEST(UnSharpMask, PushesAwayFromTheBoxBlurAndKeepsUniformImages)
{
    TestHost host;
    // Rows alike, so the columns' blur changes nothing; around x = 4 the 3-tap box gives 90.
    const uint32_t row[9] = {0, 0, 0, 40, 100, 130, 0, 0, 0};
    auto source = MakeWorld(9, 9, [&](int x, int) { return Pixel(row[x], row[x], row[x], 255); });
    Rect r = Whole(*source);
    PixWorld destination(&r);
    PixelChooser* none[1] = {nullptr};
    UnSharpMask sharpen(&host, source.get(), &destination, 1.0f, 1.0f, false, r, 255, 256, 2, none, 0);
    ASSERT_TRUE(sharpen.ready);
    // The hand-worked value needs exactly three taps: (40 + 100 + 130) / 3 = 90.
    EXPECT_EQ(sharpen.blur->horizontalKernel.count, 3);
    sharpen.Apply();
    // (1024 x 100 - 768 x 90) / 256
    EXPECT_EQ(destination.PixelRow(4)[4], Pixel(130, 130, 130, 255));

    // The blur of a uniform image is the image, so each byte v gives (1024v - 768v) / 256 = v; for
    // 17 that is 4352 / 256 = 17. The destination is not filled beforehand, so a pixel left
    // unwritten would also show.
    auto flat = Uniform(30, 20, Pixel(17, 200, 96, 140));
    Rect f = Whole(*flat);
    PixWorld out(&f);
    UnSharpMask strong(&host, flat.get(), &out, 3.0f, 3.0f, false, f, 255, 256, 2, none, 0);
    strong.Apply();
    EXPECT_EQ(Pixels(out), Pixels(*flat));
}
