// The per-pixel engine and the row combiner on guarded images: selection, the weighted blend and
// the mix, abort polling, row order, failed buffers, and channel choices and sources.
#include "filters/pixel/PixelFilter.h"
#include "filters/pixel/RowCombiner.h"
#include "imaging/PixelChooser.h"
#include "tests/filters/FilterTestSupport.h"
#include "tests/support/AllocationFailure.h"
#include "tests/support/ChooserSettings.h"
#include "tests/support/GuardedMemory.h"

#include <cmath>

namespace {

// With every pixel chosen, the mix is the only thing left that can lower a pixel's weight.
const FilterGeneralSettings kAll = chooser_settings::Colour(kChooseAll, 0, 0, 0);

// The blend worked with floor division, independent of the engine's shifts.
uint32_t Blend(uint32_t s, uint32_t p, int w)
{
    // Weights run from 0 to 256. Both ends return a pixel whole, so full weight gives exactly the
    // filtered value.
    if (w >= 256)
        return p;
    if (w <= 0)
        return s;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // The floor matters when the filtered byte is the smaller one. From 255 to 0 at weight 128
        // the change is -127.5, floored to -128, giving 127. Truncation toward zero would give
        // 128.
        const int a = int((s >> shift) & 255), b = int((p >> shift) & 255);
        out |= uint32_t(a + int(std::floor((b - a) * w / 256.0))) << shift;
    }
    return out;
}

// Each channel steps by different amounts across and down, so swapped channels, shifted columns or
// mixed-up rows show as wrong values. Alpha varies too, which exposes a path that overwrites it.
void FillPattern(PixWorld& w)
{
    for (int y = 0; y < w.Height(); ++y)
        for (int x = 0; x < w.Width(); ++x)
            w.PixelRow(y)[x] = Px(uint32_t(x * 37 + y * 11) & 255, uint32_t(x * 5 + y * 29) & 255,
                                  uint32_t(x * 91 + y) & 255, uint32_t(x + y * 3) & 255);
}

// For a byte, 255 - i equals i ^ 255, which is why the tests can state the expected pixels with ~
// or an XOR mask.
void InvertTable(uint8_t* t)
{
    for (int i = 0; i < 256; ++i)
        t[i] = uint8_t(255 - i);
}

}  // namespace

// Each test gets a new fixture object and so a new host, with poll counts and abort settings
// starting afresh.
class PixelFilterTest : public ::testing::Test {
protected:
    TestHost host;
};

TEST_F(PixelFilterTest, TheMixScalesEveryWeightAndBlendsEachByte)
{
    // The weight is 256 less the mix's share of 256, counted in whole steps. A mix of 25 takes off
    // 64 and leaves 192, while 0.3 takes off 0.768, less than a step, and leaves 256. 99.609375
    // takes off exactly 255 and leaves 1.
    const struct {
        float mix;
        int weight;
    } cases[] = {{0, 256}, {50, 128}, {100, 0}, {0.3f, 256}, {99.609375f, 1}, {25, 192}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mix);
        for (bool bottomUp : {true, false}) {
            GuardedWorld image(7, 3, bottomUp);
            FillPattern(image.World());
            // A white pixel inverts to black, the largest possible drop, so at weight 1 the
            // picture holds the case where rounding down shows.
            image->PixelRow(0)[0] = Px(255, 255, 255, 255);
            // The filter reads and writes the same image, so the original has to be copied before
            // the run.
            const std::vector<uint32_t> before = pixworld_test::Pixels(image.World());
            PixelChooser chooser(false, kAll, &image.World());
            PixelFilter filter(&image.World(), &image.World(), &image.World(), c.mix, kPixelModeBrightContrast, &chooser, 0);
            ASSERT_TRUE(filter.ready);
            // The table is filled between construction and the run. In this mode table0 alone
            // serves all three colours.
            InvertTable(filter.table0);
            filter.RunRowOperationWithMix(&host);
            for (size_t i = 0; i < before.size(); ++i) {
                const uint32_t s = before[i];
                // Inverts the colour bytes and carries alpha over. Blending two equal alphas
                // changes nothing, so alpha must survive at every weight.
                const uint32_t inverted = (s & 0xFF000000u) | (~s & 0x00FFFFFFu);
                ASSERT_EQ(pixworld_test::Pixels(image.World())[i], Blend(s, inverted, c.weight)) << i;
            }
            EXPECT_EQ(filter.rowsDone, 3);
        }
    }
    // Source 255, filtered 0, weight 1: (-255 x 1) >> 8 is -1.
    EXPECT_EQ(Blend(Px(255, 255, 255), Px(0, 0, 0), 1), Px(254, 254, 254));
}

TEST_F(PixelFilterTest, AnAbortStopsBeforeTheRowItWasAskedAt)
{
    GuardedWorld image(5, 130, true, kGuardBefore);
    FillPattern(image.World());
    const std::vector<uint32_t> before = pixworld_test::Pixels(image.World());
    PixelChooser chooser(false, kAll, &image.World());
    PixelFilter filter(&image.World(), &image.World(), &image.World(), 0, kPixelModeLevels, &chooser, 0);
    InvertTable(filter.table0);
    // One poll is let through and the next one asks to stop. Polls fall every 64 rows, so the
    // first is at row 0 and the second at row 64, before that row is touched.
    host.SetAbortAfter(1);
    filter.RunLookup(&host);
    EXPECT_EQ(host.abortPolls.load(), 2);
    EXPECT_EQ(filter.rowsDone, 64);
    for (int y = 0; y < 130; ++y)
        for (int x = 0; x < 5; ++x) {
            // The saved pixels are row by row from row 0, five to a row. Rows 0 to 63 must be
            // inverted with alpha kept, and the rest must be exactly as saved.
            const uint32_t s = before[size_t(y * 5 + x)];
            ASSERT_EQ(image->PixelRow(y)[x], y < 64 ? (s ^ 0x00FFFFFFu) : s) << y;
        }

    // No rows: no poll.
    TestHost quiet;
    // Bottom equals top, so the image has a width but no rows, and neither run may reach its first
    // poll.
    const Rect empty = {0, 0, 0, 5};
    PixWorld none(&empty);
    PixelChooser noneChooser(false, kAll, &none);
    PixelFilter nothing(&none, &none, &none, 0, kPixelModeLevels, &noneChooser, 0);
    nothing.RunLookup(&quiet);
    nothing.RunRowOperationWithMix(&quiet);
    EXPECT_EQ(quiet.abortPolls.load(), 0);
}

TEST_F(PixelFilterTest, BothRowOrdersGiveTheSamePicture)
{
    // A soft shape chooser makes every row's weights depend on where the row is.
    const FilterGeneralSettings point = chooser_settings::Shape(kChoosePoint, 3, 2, 0, 2, 2);
    std::vector<uint32_t> results[2];
    for (int order = 0; order < 2; ++order) {
        // The same picture is stored bottom-up in the first round and top-down in the second.
        // Weights must follow a row's place in the picture, not its place in memory, or the two
        // results would differ.
        GuardedWorld image(8, 6, order == 0);
        FillPattern(image.World());
        PixelChooser chooser(false, point, &image.World());
        PixelFilter filter(&image.World(), &image.World(), &image.World(), 10, kPixelModeLevels, &chooser, 0);
        InvertTable(filter.table0);
        filter.RunRowOperationWithMix(&host);
        results[order] = pixworld_test::Pixels(image.World());
    }
    EXPECT_EQ(results[0], results[1]);
}

TEST_F(PixelFilterTest, AlphaOnlyTablesLeaveTheColoursOnEveryPath)
{
    // Mix 0 goes through the dedicated alpha lookup and mix 50 through the weighted row operation.
    // Both must leave the colour bytes alone.
    for (float mix : {0.0f, 50.0f}) {
        GuardedWorld image(6, 2);
        FillPattern(image.World());
        const std::vector<uint32_t> before = pixworld_test::Pixels(image.World());
        PixelChooser chooser(false, kAll, &image.World());
        // The argument 1 after the chooser makes this an alpha-only filter, so table0 is applied
        // to alpha in place of the colours.
        PixelFilter filter(&image.World(), &image.World(), &image.World(), mix, kPixelModeLevels, &chooser, 1);
        InvertTable(filter.table0);
        if (mix > 0)
            filter.RunRowOperationWithMix(&host);
        else
            filter.RunAlphaLookup(&host);
        const std::vector<uint32_t> after = pixworld_test::Pixels(image.World());
        for (size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i] & 0x00FFFFFFu, before[i] & 0x00FFFFFFu);
            EXPECT_EQ(after[i], Blend(before[i], before[i] ^ 0xFF000000u, mix > 0 ? 128 : 256));
        }
    }
}

TEST_F(PixelFilterTest, AHardChooserKeepsTheUnchosenPixels)
{
    // Red 100 and above is chosen.
    const FilterGeneralSettings red = chooser_settings::Colour(kChooseRed, 100, 256, 0);
    GuardedWorld image(4, 1);
    // Reds of 99 and 100 sit on either side of the threshold. The last pixel has full green and
    // blue but no red, so a test on brightness would wrongly choose it.
    const uint32_t pixels[] = {Px(99, 10, 20, 30), Px(100, 10, 20, 30), Px(255, 0, 0, 0), Px(0, 255, 255, 255)};
    for (int x = 0; x < 4; ++x)
        image->PixelRow(0)[x] = pixels[x];
    PixelChooser chooser(false, red, &image.World());
    // The test is about on-or-off selection, so it stops here if the chooser would give partial
    // weights.
    ASSERT_FALSE(chooser.soft);
    PixelFilter filter(&image.World(), &image.World(), &image.World(), 0, kPixelModeTint, &chooser, 0, kToneRed);
    // Red indexes all three tables, which supply red, green and blue in that order. A pixel with
    // red 100 becomes 1, 2, 100, and the constants show at once if two tables are swapped.
    for (int i = 0; i < 256; ++i) {
        filter.table0[i] = 1;
        filter.table1[i] = 2;
        filter.table2[i] = uint8_t(i);
    }
    filter.RunToneLookup(&host);
    EXPECT_EQ(image->PixelRow(0)[0], pixels[0]);
    EXPECT_EQ(image->PixelRow(0)[1], Px(1, 2, 100, 30));
    EXPECT_EQ(image->PixelRow(0)[2], Px(1, 2, 255, 0));
    EXPECT_EQ(image->PixelRow(0)[3], pixels[3]);
}

TEST_F(PixelFilterTest, ToneInputsIndexTheTablesAndUnknownInputsChangeNothing)
{
    // Table entries are their own index in red, so red shows the index taken.
    const struct {
        uint8_t input;
        uint32_t pixel;
        // Input 0 takes luminance, 76 for pure red, and 1 to 3 take red, green and blue. Inputs 4
        // to 7 are the same four inverted: white gives 0, and a red of 9 gives 255 - 9 = 246.
        uint32_t index;
    } cases[] = {{0, Px(255, 0, 0), 76},     {1, Px(9, 8, 7), 9},   {2, Px(9, 8, 7), 8},   {3, Px(9, 8, 7), 7},
                 {4, Px(255, 255, 255), 0}, {4, Px(0, 0, 0), 255}, {5, Px(9, 8, 7), 246}, {6, Px(9, 8, 7), 247},
                 {7, Px(9, 8, 7), 248}};
    for (const auto& c : cases) {
        GuardedWorld image(1, 1);
        image->PixelRow(0)[0] = c.pixel | 0xFF000000u;
        PixelChooser chooser(false, kAll, &image.World());
        PixelFilter filter(&image.World(), &image.World(), &image.World(), 0, kPixelModeTint, &chooser, 0, c.input);
        for (int i = 0; i < 256; ++i)
            filter.table0[i] = filter.table1[i] = filter.table2[i] = uint8_t(i);
        filter.RunToneLookup(&host);
        EXPECT_EQ(image->PixelRow(0)[0], Px(c.index, c.index, c.index)) << int(c.input);
    }
    // An input above 7 (a damaged record) leaves the pixel, on the weighted path too, where the
    // row buffer still holds opaque black.
    for (float mix : {0.0f, 50.0f}) {
        GuardedWorld image(3, 2);
        FillPattern(image.World());
        const std::vector<uint32_t> before = pixworld_test::Pixels(image.World());
        PixelChooser chooser(false, kAll, &image.World());
        PixelFilter filter(&image.World(), &image.World(), &image.World(), mix, kPixelModeTint, &chooser, 0, 8);
        if (mix > 0)
            filter.RunRowOperationWithMix(&host);
        else
            filter.RunToneLookup(&host);
        EXPECT_EQ(pixworld_test::Pixels(image.World()), before) << mix;
    }
}

TEST_F(PixelFilterTest, ABlurModeRowOperationResetsOnlyTheUnchosenPixels)
{
    const FilterGeneralSettings red = chooser_settings::Colour(kChooseRed, 100, 256, 0);
    GuardedWorld source(3, 1), filtered(3, 1);
    // Only the first pixel, with red 10, is below the threshold of 100.
    const uint32_t s[] = {Px(10, 1, 1), Px(200, 1, 1), Px(150, 2, 2)};
    for (int x = 0; x < 3; ++x) {
        source->PixelRow(0)[x] = s[x];
        // One flat colour stands in for the blurred picture, so each result pixel shows whether it
        // came from the source or from the filtered image.
        filtered->PixelRow(0)[x] = Px(7, 7, 7);
    }
    PixelChooser chooser(false, red, &source.World());
    GuardedWorld scratch(3, 1);
    PixelFilter filter(&source.World(), &filtered.World(), &source.World(), 0, kPixelModeBlur, &chooser, 0,
                       &scratch.World(), 4, 4);
    ASSERT_TRUE(filter.ready);
    // Runs the other way round from a lookup: chosen pixels already hold their result, and the
    // operation copies the source back over the unchosen ones.
    filter.RunRowOperation(&host);
    EXPECT_EQ(filtered->PixelRow(0)[0], s[0]);
    EXPECT_EQ(filtered->PixelRow(0)[1], Px(7, 7, 7));
    EXPECT_EQ(filtered->PixelRow(0)[2], Px(7, 7, 7));
    // Without a scratch image the blur engine is not ready.
    PixelFilter none(&source.World(), &filtered.World(), &source.World(), 0, kPixelModeBlur, &chooser, 0, nullptr, 4, 4);
    EXPECT_FALSE(none.ready);
}

TEST_F(PixelFilterTest, ARowBufferThatCannotBeHadLeavesTheEngineNotReady)
{
    const Rect r = {0, 0, 2, 4};
    PixWorld image(&r);
    PixelChooser chooser(false, kAll, &image);
    // Declared after the image and the chooser so that their allocations succeed and the filter's
    // own row buffer is the one that fails.
    FailingAllocation fail(0);
    PixelFilter filter(&image, &image, &image, 0, kPixelModeLevels, &chooser, 0);
    EXPECT_FALSE(filter.ready);
    EXPECT_EQ(filter.rowBuffer, nullptr);
}

// Holds no state. The tests use TEST_F for the shared name and build their own images, and none of
// them needs a host.
class RowCombinerTest : public ::testing::Test {};

TEST_F(RowCombinerTest, ChannelChoicesRestoreWhatTheyLeaveOut)
{
    const uint32_t s = Px(10, 20, 30, 40), f = Px(200, 150, 100, 50);
    const struct {
        uint8_t mode;
        // Modes 1 to 6 keep the filtered value of the channels they name and restore the others
        // from the source. Alpha stays filtered at 50 throughout, and mode 8 keeps nothing else.
        // Mode 7 takes differences: 200 - 10, 150 - 20 and 100 - 30. Codes 9 and 255 are unknown
        // and act like 0.
        uint32_t expected;
    } cases[] = {
        {0, f},                      {1, Px(200, 20, 30, 50)}, {2, Px(10, 150, 30, 50)},  {3, Px(10, 20, 100, 50)},
        {4, Px(200, 150, 30, 50)},   {5, Px(200, 20, 100, 50)}, {6, Px(10, 150, 100, 50)}, {8, Px(10, 20, 30, 50)},
        {7, Px(190, 130, 70, 50)},   {9, f},                   {255, f},
    };
    for (const auto& c : cases) {
        GuardedWorld source(2, 2), destination(2, 2, false);
        pixworld_test::Fill(source.World(), s);
        pixworld_test::Fill(destination.World(), f);
        PixelChooser chooser(false, kAll, &source.World());
        RowCombiner combiner(&source.World(), &destination.World(), &destination.World(), c.mode);
        combiner.CombineRows(&chooser);
        EXPECT_EQ(pixworld_test::Pixels(destination.World()), std::vector<uint32_t>(4, c.expected)) << int(c.mode);
    }
    // Difference with an unfiltered pixel: black, alpha kept.
    GuardedWorld same(1, 1);
    // Source and destination are the same image, so each colour is subtracted from itself.
    same->PixelRow(0)[0] = s;
    PixelChooser chooser(false, kAll, &same.World());
    RowCombiner combiner(&same.World(), &same.World(), &same.World(), kChannelsDifference);
    combiner.CombineRows(&chooser);
    EXPECT_EQ(same->PixelRow(0)[0], Px(0, 0, 0, 40));
}

TEST_F(RowCombinerTest, CombiningStopsAtTheRowsItIsGiven)
{
    GuardedWorld source(2, 3), destination(2, 3);
    pixworld_test::Fill(source.World(), Px(10, 20, 30, 40));
    // Source and destination are equal, so a combined row turns black while a skipped one keeps
    // its colours.
    pixworld_test::Fill(destination.World(), Px(10, 20, 30, 40));
    PixelChooser chooser(false, kAll, &source.World());
    RowCombiner combiner(&source.World(), &destination.World(), &destination.World(), kChannelsDifference);
    // The second argument is a row count: 1 combines row 0 and leaves rows 1 and 2 alone.
    combiner.CombineRows(&chooser, 1);
    EXPECT_EQ(destination->PixelRow(0)[1], Px(0, 0, 0, 40));
    EXPECT_EQ(destination->PixelRow(1)[0], Px(10, 20, 30, 40));
    EXPECT_EQ(destination->PixelRow(2)[1], Px(10, 20, 30, 40));
}

TEST_F(RowCombinerTest, BlurChannelOperationsRestoreAlphaToo)
{
    const uint32_t s = Px(10, 20, 30, 40), f = Px(200, 150, 100, 50);
    const struct {
        uint8_t type;
        // These codes are numbered differently from the channel modes, and alpha counts as a
        // channel to restore. Code 1 keeps the filtered colours with the source's alpha of 40,
        // code 2 keeps only the filtered alpha of 50, and 3 to 8 keep one or two colours. The
        // unknown code 9 leaves everything filtered.
        uint32_t expected;
    } cases[] = {{0, f}, {1, Px(200, 150, 100, 40)}, {2, Px(10, 20, 30, 50)}, {3, Px(200, 20, 30, 40)},
                 {4, Px(10, 150, 30, 40)}, {5, Px(10, 20, 100, 40)}, {6, Px(200, 150, 30, 40)},
                 {7, Px(200, 20, 100, 40)}, {8, Px(10, 150, 100, 40)}, {9, f}};
    for (const auto& c : cases) {
        GuardedWorld source(3, 2), destination(3, 2);
        pixworld_test::Fill(source.World(), s);
        pixworld_test::Fill(destination.World(), f);
        RowCombiner combiner(&source.World(), &destination.World(), &source.World(), 0);
        // Works without a chooser, on the whole image at once.
        combiner.ApplyChannelOp(c.type);
        EXPECT_EQ(pixworld_test::Pixels(destination.World()), std::vector<uint32_t>(6, c.expected)) << int(c.type);
    }
}

TEST_F(RowCombinerTest, ChannelSourcesAndDamagedCodes)
{
    // Greys of luminance 127, 128 and 255, then pure red.
    GuardedWorld image(4, 1);
    const uint32_t pixels[] = {Px(127, 127, 127, 9), Px(128, 128, 128, 9), Px(255, 255, 255, 9), Px(255, 0, 0, 9)};
    for (int x = 0; x < 4; ++x)
        image->PixelRow(0)[x] = pixels[x];
    RowCombiner combiner(&image.World(), &image.World(), 0, 1, 2, 3, 16);
    ASSERT_TRUE(combiner.ready);
    const struct {
        uint8_t code;
        // Code 10 inverts luminance: 76 for pure red becomes 179. Codes 11 and 14 fold red and
        // luminance around the middle, doubling values up to 127 and doubling the distance to 255
        // above that. So 127 and 128 both give 254, 255 gives 0 and 76 gives 152. Codes 15 and 200
        // read as 0.
        uint8_t out[4];
    } cases[] = {
        {0, {127, 128, 255, 255}}, {3, {9, 9, 9, 9}},         {4, {127, 128, 255, 76}},  {5, {255, 255, 255, 255}},
        {6, {0, 0, 0, 0}},         {10, {128, 127, 0, 179}},  {11, {254, 254, 0, 0}},    {14, {254, 254, 0, 152}},
        {15, {0, 0, 0, 0}},        {200, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // Starts at 1, a value no case expects, so a code that writes nothing cannot pass as one
        // that writes zeros.
        uint8_t out[4] = {1, 1, 1, 1};
        combiner.ExtractChannelRow(out, image->PixelRow(0), c.code);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(c.out, c.out + 4)) << int(c.code);
    }
    // Red from blue and blue from red swap them.
    RowCombiner swap(&image.World(), &image.World(), 2, 1, 0, 3, 16);
    uint32_t row[4];
    // Pure red moves to blue with its alpha of 9 kept. Writing to a separate row leaves the image
    // itself unshifted.
    swap.ShiftChannelsRow(image->PixelRow(0), row);
    EXPECT_EQ(row[3], Px(0, 0, 255, 9));
    // A channel row that cannot be had leaves the combiner not ready; the rows it got are freed.
    for (int failing = 0; failing < 4; ++failing) {
        FailingAllocation fail(failing);
        RowCombiner broken(&image.World(), &image.World(), 0, 1, 2, 3, 16);
        EXPECT_FALSE(broken.ready);
    }
}
