// The blur filters on the effect's frame: the parameter conversions they hand their engines, and
// pixels for the cases that can be worked by hand.
#include "filters/blur/BlurFilters.h"
#include "filters/convolution/SpreadBlur.h"

#include "tests/filters/ConvolutionTestSupport.h"
#include "tests/filters/FilterTestSupport.h"
#include "tests/support/ChooserSettings.h"

#include <gtest/gtest.h>

namespace {

// The numbers go to AddFilter by way of Make. uint8_t matches Make's parameter, so a number above
// 255 would not fit.
enum : uint8_t { kBasicBlur = 2, kGaussianBlur = 38, kDirectionalBlur = 39, kUnsharpMask = 40 };

}  // namespace

class BlurFiltersTest : public FilterFixture {
protected:
    // The caller must pair the class with the right number: the static_cast is unchecked, so
    // Make<BlurFilter>(kGaussianBlur) would compile and then read the wrong type. Each call also
    // moves track to the newest filter, so a later SetParam(track, ...) no longer reaches one made
    // earlier.
    template <class Filter>
    Filter* Make(uint8_t number)
    {
        track = AddFilter(number);
        return static_cast<Filter*>(track->GetFilter());
    }
    void SetRandomFrame(int width, int height, uint32_t seed)
    {
        auto w = convolution_test::RandomWorld(width, height, seed);
        SetFrame(width, height, convolution_test::Pixels(*w));
    }
    // Returned by value, so a vector taken before Render keeps the old pixels for comparison.
    std::vector<uint32_t> FramePixels() { return convolution_test::Pixels(Frame()); }

    FilterTrack* track = nullptr;
};

TEST_F(BlurFiltersTest, GaussianConversions)
{
    auto* f = Make<GaussianBlurFilter>(kGaussianBlur);
    // Sigma grows in proportion to the first argument, and both axes share one scale: 9.505490 /
    // 720 and 8.449325 / 640 are both about 0.013202, and 1280 gives twice the value of 640.
    EXPECT_NEAR(f->ReadSettings(720, 2).sigmaH, 9.505490f, 1e-5f);
    EXPECT_NEAR(f->ReadSettings(640, 2).sigmaV, 8.449325f, 1e-5f);
    EXPECT_NEAR(f->ReadSettings(1280, 2).sigmaV, 16.898649f, 1e-5f);
    EXPECT_EQ(f->ReadSettings(720, 2).levelStep, 28);  // Medium after a reset
    // Choice 2 yields the finer step 14 only when the second argument is 2; with 1 it stays at 28.
    // The out-of-range choice 50 below acts like 2, while 0 gives the coarse 50.
    f->GetParams().Insert(10004, 2);
    EXPECT_EQ(f->ReadSettings(720, 1).levelStep, 28);
    EXPECT_EQ(f->ReadSettings(720, 2).levelStep, 14);
    f->GetParams().Insert(10004, 50);
    EXPECT_EQ(f->ReadSettings(720, 2).levelStep, 14);
    f->GetParams().Insert(10004, 0);
    EXPECT_EQ(f->ReadSettings(720, 2).levelStep, 50);
    // Percentages end up on different scales: 50 becomes 50 / 100 x 256 = 128 for the mix, while
    // 30 becomes the plain fraction 0.3 for the spread.
    SetParam(track, 228, 50.0f);
    SetParam(track, 227, 30.0f);
    const GaussianBlurSettings s = f->ReadSettings(720, 2);
    EXPECT_EQ(s.applyMix, 128);
    EXPECT_FLOAT_EQ(s.spread, 0.3f);
}

TEST_F(BlurFiltersTest, DirectionalAndUnsharpConversions)
{
    auto* d = Make<DirectionalBlurFilter>(kDirectionalBlur);
    EXPECT_NEAR(d->ReadSettings(720, 2).sigma, 9.505490f, 1e-5f);
    EXPECT_EQ(d->ReadSettings(720, 2).echoSpacing, 1.0f);
    EXPECT_EQ(d->ReadSettings(720, 1).echoSpacing, 2.0f);
    // From here the spacing follows the parameter at 0.24 for each unit: 50 gives 12 and 100 gives
    // 24. After the reset it is 1, or 2 when the second argument is 1.
    SetParam(track, 229, 50.0f);
    EXPECT_EQ(d->ReadSettings(720, 2).echoSpacing, 12.0f);
    SetParam(track, 229, 100.0f);
    EXPECT_EQ(d->ReadSettings(720, 2).echoSpacing, 24.0f);
    SetParam(track, 225, 200.0f);
    EXPECT_NEAR(d->ReadSettings(720, 2).sigma, 117.75163f, 1e-3f);

    auto* u = Make<UnsharpMaskFilter>(kUnsharpMask);
    UnsharpMaskSettings s = u->ReadSettings(720);
    EXPECT_NEAR(s.radius, 4.5015812f, 1e-6f);
    EXPECT_EQ(s.amount, 128);
    EXPECT_EQ(s.thresholdComplement, 255);
    // Both conversions meet a fraction here. The amount 1 / 100 x 256 = 2.56 comes out as 3, so it
    // is not cut off, and the threshold 255 - 9.5 = 245.5 comes out as 245.
    SetParam(track, 231, 1.0f);
    SetParam(track, 232, 9.5f);
    s = u->ReadSettings(720);
    EXPECT_EQ(s.amount, 3);
    EXPECT_EQ(s.thresholdComplement, 245);
    SetParam(track, 231, 100.0f);
    EXPECT_EQ(u->ReadSettings(720).amount, 256);
}

TEST_F(BlurFiltersTest, BasicBlurAmounts)
{
    // Amounts are in 1/256 steps, scaled by width against 1280: 16 x 256 x 720 / 1280 = 2304. The
    // fraction of 10.5 survives as 1344 rather than 1280, and a negative radius is held at 0.
    EXPECT_EQ(BlurFilter::BlurAmount(16.0f, 720), 2304);
    EXPECT_EQ(BlurFilter::BlurAmount(10.0f, 640), 1280);
    EXPECT_EQ(BlurFilter::BlurAmount(10.5f, 640), 1344);
    EXPECT_EQ(BlurFilter::BlurAmount(-3.0f, 640), 0);
}

TEST_F(BlurFiltersTest, BasicBlurOneWhitePixelByHand)
{
    using convolution_test::Pixel;
    // Column 3 is far enough from both sides that a blur reaching one pixel touches only columns 2
    // to 4, so the border rule shows only in the vertical pass.
    auto source = convolution_test::MakeWorld(7, 3, [](int x, int y) {
        return x == 3 && y == 1 ? Pixel(255, 255, 255, 255) : Pixel(0, 0, 0, 255);
    });
    // Row 1 across: 0, 0, 85, 85, 85, 0, 0 (255 x 21845 + 255 >> 16); then down, every row a
    // border row of a 3-row column: (0 + 85) / 2 above and below, 85 / 3 in the middle.
    BlurPixWorld(&host, source.get(), source.get(), source.get(), 256, 256, chooser_settings::Colour(0, 0, 255, 0),
                 0.0f, false, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) {
            // Integer division drops the fractions: 85 / 3 = 28.33 gives 28 in the middle row and
            // 85 / 2 = 42.5 gives 42 in the outer ones.
            const uint32_t v = x < 2 || x > 4 ? 0 : (y == 1 ? 28 : 42);
            EXPECT_EQ(source->PixelRow(y)[x], Pixel(v, v, v, 255)) << x << "," << y;
        }
}

TEST_F(BlurFiltersTest, BasicBlurChannelsMixAndNothingToDo)
{
    SetRandomFrame(64, 48, 5);
    const std::vector<uint32_t> original = FramePixels();
    auto* f = Make<BlurFilter>(kBasicBlur);
    f->Render();
    EXPECT_NE(FramePixels(), original);

    // Render writes its result into the frame, so the original pixels must go back before each
    // case or the next one would blur a blurred image.
    SetFrame(64, 48, original);
    f->GetParams().Insert(10002, 2);  // Alpha
    f->Render();
    const std::vector<uint32_t> alphaOnly = FramePixels();
    // Without this flag a filter that did nothing would pass the colour check in the loop.
    bool alphaChanged = false;
    for (size_t i = 0; i < original.size(); ++i) {
        EXPECT_EQ(alphaOnly[i] & 0x00FFFFFFu, original[i] & 0x00FFFFFFu) << i;
        alphaChanged |= (alphaOnly[i] >> 24) != (original[i] >> 24);
    }
    EXPECT_TRUE(alphaChanged);

    SetFrame(64, 48, original);
    // All channels are on again, so the unchanged frame below must come from 116 at 100 and not
    // from the channel choice.
    f->GetParams().Insert(10002, 0);
    SetParam(track, 116, 100.0f);
    f->Render();
    EXPECT_EQ(FramePixels(), original);

    // The mix returns to 0, where a blur would show in full; only the zeros in 70 and 201 can now
    // keep the pixels as they were.
    SetParam(track, 116, 0.0f);
    SetParam(track, 70, 0.0f);
    SetParam(track, 201, 0.0f);
    f->Render();
    EXPECT_EQ(FramePixels(), original);
}

TEST_F(BlurFiltersTest, GaussianRendersTheEngineAndHonoursMixAndChannels)
{
    SetRandomFrame(80, 60, 8);
    const std::vector<uint32_t> original = FramePixels();
    auto* f = Make<GaussianBlurFilter>(kGaussianBlur);
    // The engine's blur of the frame, by itself.
    const GaussianBlurSettings s = f->ReadSettings(80, 2);
    // Rect lists top, left, bottom, right, so a frame 80 wide and 60 high ends in 60, 80.
    Rect whole{0, 0, 60, 80};
    PixWorld copy(&whole), expected(&whole);
    Frame().CopyInto(copy);
    Frame().CopyInto(expected);
    // Spread is given as 0.0 instead of s.spread, so the byte match also depends on an untouched
    // filter having no spread.
    SpreadBlur blur(&host, &copy, &expected, s.sigmaH, s.sigmaV, s.levelStep, false, whole, 0, 256, 0.0f, true);
    blur.Apply();
    f->Render();
    EXPECT_EQ(FramePixels(), convolution_test::Pixels(expected));

    SetFrame(80, 60, original);
    SetParam(track, 116, 100.0f);
    f->Render();
    EXPECT_EQ(FramePixels(), original);

    SetFrame(80, 60, original);
    SetParam(track, 116, 0.0f);
    f->GetParams().Insert(10002, 2);
    f->Render();
    const std::vector<uint32_t> alpha = FramePixels();
    for (size_t i = 0; i < original.size(); ++i)
        ASSERT_EQ(alpha[i] & 0x00FFFFFFu, original[i] & 0x00FFFFFFu) << i;
}

TEST_F(BlurFiltersTest, DirectionalAndUnsharpLeaveTheImageWhenThereIsNothingToDo)
{
    // Wide enough for the unsharp mask's default radius to make a box of more than one tap.
    SetRandomFrame(200, 40, 2);
    const std::vector<uint32_t> original = FramePixels();
    auto* d = Make<DirectionalBlurFilter>(kDirectionalBlur);
    d->Render();
    EXPECT_NE(FramePixels(), original);
    SetFrame(200, 40, original);
    // A kernel of one tap: not ready, the copy goes back.
    SetParam(track, 225, 0.5f);
    d->Render();
    EXPECT_EQ(FramePixels(), original);
    // Neither d nor track is used again until Make points track at the new filter.
    List().RemoveTrack(1);

    auto* u = Make<UnsharpMaskFilter>(kUnsharpMask);
    u->Render();
    EXPECT_NE(FramePixels(), original);
    SetFrame(200, 40, original);
    // A threshold of 255 leaves a complement of 0, so the mask has no effect although the amount
    // is still at its reset value. Afterwards the threshold goes back to 0, so that the second
    // check rests on the zero amount alone.
    SetParam(track, 232, 255.0f);
    u->Render();
    EXPECT_EQ(FramePixels(), original);
    SetParam(track, 232, 0.0f);
    SetParam(track, 231, 0.0f);
    u->Render();
    EXPECT_EQ(FramePixels(), original);
}
