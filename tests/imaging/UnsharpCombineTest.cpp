/*
 * Checks the unsharp combine, which takes a sharp source and its blur and writes the sharpened
 * picture over the blur. InitUnsharpCombine fills the parameters from the two worlds, a threshold,
 * an amount and a list of choosers; ApplyUnsharpCombine then does the work. A blend pushes the
 * source away from the blur, and a step of up to 255 minus the threshold brings it back. Worked
 * pixels cover the threshold and the choosers, and random pictures are held against slow reference
 * kernels.
 */
#include "imaging/UnsharpCombine.h"

#include "imaging/BlurLanes.h"
#include "imaging/PixWorld.h"
#include "imaging/PixelChooser.h"
#include "imaging/ReferenceRandom.h"
#include "tests/imaging/ReferenceRowKernels.h"
#include "tests/support/ChooserSettings.h"
#include "tests/support/PixWorldHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

uint32_t Px(int r, int g, int b, int a)
{
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

FilterGeneralSettings Red(float low, float high, bool invert = false)
{
    return chooser_settings::Colour(kChooseRed, low, high, 0.0f, invert);
}

// A 2 x 1 sharp source and its blur.
struct Pair {
    Pair(uint32_t s0, uint32_t s1, uint32_t d0, uint32_t d1)
    {
        Rect r{0, 0, 1, 2};
        source = std::make_unique<PixWorld>(&r);
        blurred = std::make_unique<PixWorld>(&r);
        source->PixelRow(0)[0] = s0;
        source->PixelRow(0)[1] = s1;
        blurred->PixelRow(0)[0] = d0;
        blurred->PixelRow(0)[1] = d1;
    }
    uint32_t Out(int c) const { return blurred->PixelRow(0)[c]; }
    std::unique_ptr<PixWorld> source, blurred;
};

// Overwrites p's blurred world, so a Pair serves one call. A null chooser is passed as a count of
// 0. Only pixel 0 is returned; the other is read through Out.
uint32_t Combine(Pair& p, int threshold, int amount, uint8_t chooserUse, PixelChooser* chooser)
{
    PixelChooser* list[1] = {chooser};
    CompositeParams params;
    InitUnsharpCombine(&params, p.source.get(), p.blurred.get(), threshold, amount, chooserUse, list,
                       chooser != nullptr ? 1 : 0);
    EXPECT_TRUE(ApplyUnsharpCombine(&params));
    return p.Out(0);
}

TEST(UnsharpCombineTest, NoAmountOrNoThresholdCopiesTheSource)
{
    for (int amount : {0, 64}) {
        // Each pass sets one of the two to 0 and leaves the other at work, so either zero alone
        // must bring the source back over the blur's 90s.
        const int threshold = amount == 0 ? 200 : 0;
        Pair p(Px(1, 2, 3, 4), Px(5, 6, 7, 8), Px(90, 90, 90, 90), Px(90, 90, 90, 90));
        Combine(p, threshold, amount, 2, nullptr);
        EXPECT_EQ(Px(1, 2, 3, 4), p.Out(0));
        EXPECT_EQ(Px(5, 6, 7, 8), p.Out(1));
    }
}

TEST(UnsharpCombineTest, PlainSharpeningAndThreshold)
{
    // Amount 64, k = 192: (448 x 200 - 192 x 180) >> 8 = 215 in every channel, alpha included.
    Pair p(Px(200, 200, 200, 200), 0, Px(180, 180, 180, 180), 0);
    // Threshold 255 steps back by 255 - 255 = 0, so this shows the sharpening alone.
    EXPECT_EQ(Px(215, 215, 215, 215), Combine(p, 255, 64, 2, nullptr));

    // Amount 128, k = 384, threshold 200 takes back up to 55: 100 over 50 sharpens to 175 and
    // keeps 20 of its 75; 100 over 90 sharpens to 115 and goes back to 100.
    Pair q(Px(100, 100, 0, 255), 0, Px(50, 90, 0, 255), 0);
    EXPECT_EQ(Px(120, 100, 0, 255), Combine(q, 200, 128, 2, nullptr));
}

TEST(UnsharpCombineTest, ChooserLimitsTheSharpening)
{
    // Red 0..100 chooses the first pixel (weight 256) and not the second (weight 0).
    const uint32_t chosen = Px(100, 100, 0, 255), unchosen = Px(200, 100, 0, 200);
    for (uint8_t use : {0, 1, 2}) {
        SCOPED_TRACE(int(use));
        Pair p(chosen, unchosen, Px(50, 90, 0, 255), Px(150, 10, 60, 10));
        // Red 100 sits on the upper limit and is still chosen. The second pixel differs widely
        // from its blur, so any sharpening or leftover blur would show in it.
        PixelChooser chooser(false, Red(0, 100), p.source.get());
        Combine(p, 200, 128, use, &chooser);
        EXPECT_EQ(Px(120, 100, 0, 255), p.Out(0));
        EXPECT_EQ(unchosen, p.Out(1));
    }
}

TEST(UnsharpCombineTest, ChooserOfEveryPixelIsNotActive)
{
    Pair p(Px(200, 200, 200, 200), 0, Px(180, 180, 180, 180), 0);
    PixelChooser everything(false, [] {
        FilterGeneralSettings s = Red(0, 0);
        s.criterion = kChooseAll;
        return s;
    }(), p.source.get());
    PixelChooser* list[1] = {&everything};
    CompositeParams params;
    InitUnsharpCombine(&params, p.source.get(), p.blurred.get(), 255, 64, 2, list, 1);
    // A chooser that takes everything is left out of the count, and -1 stands for no active one;
    // the pixel then equals the 215 of the run without a chooser.
    EXPECT_EQ(0, params.activeChoosers);
    EXPECT_EQ(-1, params.lastActiveChooser);
    ApplyUnsharpCombine(&params);
    EXPECT_EQ(Px(215, 215, 215, 215), p.Out(0));
}

// A chooser that chooses nothing builds no weight table: every weight counts as 0 and the result
// is the source, whichever way the chooser is used.
TEST(UnsharpCombineTest, ChooserWithoutTableLeavesTheSource)
{
    for (uint8_t use : {0, 1, 2}) {
        SCOPED_TRACE(int(use));
        const uint32_t s0 = Px(100, 100, 0, 255), s1 = Px(200, 30, 40, 50);
        Pair p(s0, s1, Px(50, 90, 0, 255), Px(150, 10, 60, 10));
        // Inverting the full range 0 to 256 makes the chooser turn itself into kChooseNone.
        // selectAll has to be false as well, since a chooser of everything has no table either.
        PixelChooser nothing(false, Red(0, 256, true), p.source.get());
        ASSERT_EQ(kChooseNone, nothing.criterion);
        ASSERT_FALSE(nothing.selectAll);
        Combine(p, 200, 128, use, &nothing);
        EXPECT_FALSE(nothing.tableValid);
        EXPECT_EQ(s0, p.Out(0));
        EXPECT_EQ(s1, p.Out(1));
    }
}

// Without a chooser the combine is the opacity blend of mode 25 and the step toward the source,
// row by row, as the slow reference row kernels give them: for every amount and threshold, at
// every width, in either row order, on either lane width.
TEST(UnsharpCombineTest, PlainCombineMatchesTheReferenceRowKernels)
{
    const int32_t amounts[] = {1, 3, 64, 128, 256, 300, 10000, 10001, -3};
    // Values beyond the ends are included: 256 and -5 hand the reference a step of 255 - mix = -1
    // and 260.
    const int32_t mixes[] = {1, 55, 200, 254, 255, 256, -5};
    ReferenceRandom random(31);
    auto channel = [&]() -> uint32_t {
        const int32_t pick = random.Next() % 4;
        return pick == 0 ? 0u : pick == 1 ? 255u : uint32_t(random.Next() & 255);
    };
    // Widths around 4 and 8 leave pixels over after the whole lanes: 37 is four groups of 8 and 5
    // more.
    for (int width : {1, 3, 4, 5, 9, 37}) {
        for (int32_t lanes : {8, 4}) {
            SetBlurLaneLimitForTest(lanes);
            const bool bottomUp = lanes == 8;
            const Rect r = pixworld_test::Frame(width, 3, bottomUp);
            PixWorld source(&r), blurred(&r), fast(&r);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < width; ++x) {
                    source.PixelRow(y)[x] = channel() | channel() << 8 | channel() << 16 | channel() << 24;
                    blurred.PixelRow(y)[x] = channel() | channel() << 8 | channel() << 16 | channel() << 24;
                }
            for (int32_t amount : amounts) {
                for (int32_t mix : mixes) {
                    // The combine overwrites its blur, so each pair of settings starts from a
                    // fresh copy.
                    blurred.CopyInto(fast);
                    CompositeParams params;
                    InitUnsharpCombine(&params, &source, &fast, mix, amount, 2, nullptr, 0);
                    ApplyUnsharpCombine(&params);
                    for (int y = 0; y < 3; ++y) {
                        std::vector<uint32_t> expected(blurred.PixelRow(y), blurred.PixelRow(y) + width);
                        // The order matters: the step toward the source can take back only what
                        // the blend has already added, up to 55 for mix 200.
                        reference::BlendRowsOpacity(source.PixelRow(y), expected.data(), width, amount, 25);
                        reference::StepRowToward(source.PixelRow(y), expected.data(), width, 255 - mix);
                        ASSERT_EQ(std::vector<uint32_t>(fast.PixelRow(y), fast.PixelRow(y) + width), expected)
                            << "width " << width << " amount " << amount << " mix " << mix << " row " << y
                            << " lanes " << lanes;
                    }
                }
            }
        }
    }
    // The lane limit outlives the test, so it goes back to 8 for those that follow.
    SetBlurLaneLimitForTest(8);
}

}  // namespace
