// The keying row loops against the slow loops they replaced (tests/keying/reference): seeded random
// frames and a spread of control records (every backing type, sizing on and off, sliders at their
// ends, alpha 0 and 255) must give identical bytes, in renders and in previews.
#include "keying/composite/CompositeEffect.h"
#include "keying/composite/CompositeKeyer.h"
#include "keying/correction/BackingCorrection.h"
#include "keying/correction/CorrectionEffect.h"
#include "keying/grain/GrainEffect.h"
#include "keying/grain/GrainRemoval.h"
#include "keying/shell/KeyLanes.h"
#include "tests/keying/KeyingTestSupport.h"
#include "tests/keying/reference/ReferenceBackingCorrection.h"
#include "tests/keying/reference/ReferenceCompositeKeyer.h"
#include "tests/keying/reference/ReferenceGrainRemoval.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Four bytes a pixel in the order blue, green, red, alpha, with no gap between rows. The sizes are
// widened before they are multiplied, so the product is not worked out in 32 bits.
struct Picture {
    int32_t width, height;
    std::vector<uint8_t> bytes;
    Picture(int32_t w, int32_t h) : width(w), height(h), bytes(size_t(w) * size_t(h) * 4) {}
    ptrdiff_t Stride() const { return ptrdiff_t(width) * 4; }
    uint8_t* Data() { return bytes.data(); }
};

// Gives 0 to n - 1; n must be above 0. The standard fixes the output of mt19937 but not that of
// its distributions, so a plain remainder keeps a seed's cases the same with every library.
int Pick(std::mt19937& random, int n) { return int(random() % unsigned(n)); }

// Pixels near the backing (with grain), random colours, greys and exact backing; alpha 0, 255
// or anything.
Picture RandomScreen(std::mt19937& random, int32_t w, int32_t h, const int backing[3])
{
    Picture p(w, h);
    for (size_t i = 0; i < p.bytes.size(); i += 4) {
        int rgb[3];
        // Of five equal chances two go to pixels near the backing and one each to greys, the exact
        // backing and any colour.
        switch (Pick(random, 5)) {
        case 0:
        case 1:
            // Pick(41) - 20 shifts each channel by -20 to 20, and the result is held to a byte: a
            // backing of 250 with +15 becomes 255.
            for (int c = 0; c < 3; ++c)
                rgb[c] = std::min(255, std::max(0, backing[c] + Pick(random, 41) - 20));
            break;
        case 2: rgb[0] = rgb[1] = rgb[2] = Pick(random, 256); break;
        case 3:
            for (int c = 0; c < 3; ++c)
                rgb[c] = backing[c];
            break;
        default:
            for (int c = 0; c < 3; ++c)
                rgb[c] = Pick(random, 256);
        }
        // Drawn apart from the colour, so every kind of pixel can meet alpha 0, alpha 255 and the
        // values between.
        const int alphaKind = Pick(random, 3);
        p.bytes[i] = uint8_t(rgb[2]);
        p.bytes[i + 1] = uint8_t(rgb[1]);
        p.bytes[i + 2] = uint8_t(rgb[0]);
        p.bytes[i + 3] = uint8_t(alphaKind == 0 ? 0 : alphaKind == 1 ? 255 : Pick(random, 256));
    }
    return p;
}

// Fills the output buffers before a run. Both sides start from the same noise, so a byte that one
// loop writes and the other leaves alone will most likely differ, where a cleared buffer could
// hide it.
Picture RandomBytes(std::mt19937& random, int32_t w, int32_t h)
{
    Picture p(w, h);
    for (uint8_t& b : p.bytes)
        b = uint8_t(random());
    return p;
}

// A slider value: its default, far beyond either end (the clamp brings it to the end), or a
// value in between.
float RandomSlider(std::mt19937& random, float fallback)
{
    // Two chances in six for the default and one for each far end. Case 4 gives 0 to 2 in steps of
    // 0.001, the last case -50 to 50 in steps of 0.25.
    switch (Pick(random, 6)) {
    case 0:
    case 1: return fallback;
    case 2: return -1e6f;
    case 3: return 1e6f;
    case 4: return float(Pick(random, 2001)) / 1000;
    default: return float(Pick(random, 401) - 200) / 4;
    }
}

// Each channel is 0 or 255 half of the time, to reach the ends of the range. The tests replace the
// type drawn here with one that goes round by run number.
void RandomBacking(std::mt19937& random, int16_t& red, int16_t& green, int16_t& blue, int16_t& type)
{
    int16_t* c[3] = {&red, &green, &blue};
    for (int16_t* v : c) {
        const int kind = Pick(random, 4);
        *v = int16_t(kind == 0 ? 0 : kind == 1 ? 255 : Pick(random, 256));
    }
    type = int16_t(Pick(random, 3));
}

struct Size {
    int32_t w, h;
};
// Widths that leave pixels over after whole groups of four or eight, some narrower than one group,
// and 64, which divides evenly. 723 leaves three over for either group. No height is below 2, so
// neither of the two bands is empty.
const Size kSizes[] = {{1, 3}, {2, 2}, {3, 4}, {5, 5}, {7, 6}, {64, 5}, {723, 6}};

}  // namespace

namespace composite = keying::composite;

// Every lane width the processor has: four SSE2 lanes, and eight of AVX2 where it has them.
TEST(FastKernels, CompositeKeyerMatchesTheSlowLoop)
{
    for (int32_t lanes : {4, 16}) {
    // The limit is shared by the whole process, so it is set before the loops run and put back to
    // 16 after the last round.
    keying::SetKeyLaneLimitForTest(lanes);
    // Seeded anew for each lane limit, so both go through the same 480 cases.
    std::mt19937 random(2024);
    for (int run = 0; run < 480; ++run) {
        composite::CntrlRecord r = {};
        composite::CompositeSetDefaults(r);
        if (run % 4 != 0)  // a quarter keep the defaults but for the backing and toggles
            for (int i = 0; i < composite::kSliderCount; ++i)
                *composite::SliderField(r, i) = RandomSlider(random, composite::SliderDefault(i));
        if (run % 4 == 1 || run % 4 == 2)  // renders without these take the four-pixel path
            for (int c = 0; c < 3; ++c) {
                r.fgSaturation[c] = r.bgSaturation[c] = 1.0f;
                r.fgBlack[c] = 0;
            }
        // Sizing off, full, or a fraction from 0 to 0.99.
        r.sizing = run % 3 == 0 ? 0.0f : run % 3 == 1 ? 1.0f : float(Pick(random, 100)) / 100;
        RandomBacking(random, r.backingRed, r.backingGreen, r.backingBlue, r.backingType);
        // Replaces the random type, so the three types come up equally often, 160 runs each.
        r.backingType = int16_t(run % 3);
        int16_t* toggles[] = {&r.fgMatteInvert, &r.bgMatteInvert, &r.matteOutEnable, &r.matteOutInvert,
                              &r.bgTestEnabled};
        for (int16_t* t : toggles)
            *t = int16_t(Pick(random, 2));
        r.matteOnly = int16_t(Pick(random, 4) == 0);
        // No matte source is the likeliest choice: half of the runs take 0 outright and a third of
        // the rest draw it, two in three altogether.
        r.fgMatteSource = int16_t(Pick(random, 2) == 0 ? 0 : Pick(random, 3));
        r.bgMatteSource = int16_t(Pick(random, 2) == 0 ? 0 : Pick(random, 3));
        // The size repeats every seven runs and the preview every five, so within 35 runs each
        // size meets both a render and a preview.
        const Size size = kSizes[run % (sizeof(kSizes) / sizeof(kSizes[0]))];
        const bool preview = run % 5 == 4;
        const int backing[3] = {r.backingRed, r.backingGreen, r.backingBlue};
        Picture a = RandomScreen(random, size.w, size.h, backing), b = RandomScreen(random, size.w, size.h, backing);
        Picture start = RandomBytes(random, size.w, size.h);
        Picture out = start, expected = start, matte = start, expectedMatte = start;

        // PrePass takes its record by reference, so each side gets a copy of its own. The copies
        // are compared afterwards, to catch a difference in the set-up before it shows up as wrong
        // pixels.
        composite::CntrlRecord fastRecord = r, slowRecord = r;
        composite::CompositeKeyer fast;
        composite::reference::CompositeKeyer slow;
        fast.PrePass(fastRecord, preview, 720);
        slow.PrePass(slowRecord, preview, 720);
        ASSERT_EQ(0, std::memcmp(&fastRecord, &slowRecord, sizeof(r))) << "run " << run;

        composite::CompositeFrame f;
        f.imageA = a.Data();
        f.imageB = b.Data();
        f.strideA = f.strideB = f.outputStride = f.matteStride = a.Stride();
        f.width = size.w;
        f.height = size.h;
        f.preview = preview;
        composite::reference::CompositeFrame g;
        // The reference has its own frame type, and the copy needs it to have the same layout as
        // the current one. The output and matte pointers are set after it, so that each side
        // writes to its own buffers while both read the same images.
        std::memcpy(static_cast<void*>(&g), &f, sizeof(f));
        f.output = out.Data();
        g.output = expected.Data();
        // Renders get no matte buffer, so for them the matte comparison below looks at two
        // untouched copies of the start bytes.
        if (preview) {
            f.matte = matte.Data();
            g.matte = expectedMatte.Data();
        }
        // Two bands, as zones split a frame.
        const int32_t split = size.h / 2;
        // The arguments are the first row and the number of rows: a height of 5 gives rows 0 to 1,
        // then 2 to 4.
        fast.ProcessRows(f, 0, split);
        fast.ProcessRows(f, split, size.h - split);
        // The slow loop takes the frame in one go, so a fast result that depended on where the
        // bands meet would differ.
        slow.ProcessRows(g, 0, size.h);
        // Compares whole buffers byte for byte, with no tolerance for rounding. The message names
        // the lanes in use, which can be fewer than the limit allows.
        ASSERT_EQ(expected.bytes, out.bytes) << "run " << run << " type " << r.backingType << " sizing " << r.sizing
                                             << " lanes " << keying::KeyLanesInUse();
        ASSERT_EQ(expectedMatte.bytes, matte.bytes) << "run " << run;
    }
    }
    // Back to the higher limit, so that later tests do not run on four lanes.
    keying::SetKeyLaneLimitForTest(16);
}

TEST(FastKernels, GrainRemovalMatchesTheSlowLoop)
{
    namespace grain = keying::grain;
    std::mt19937 random(77);
    for (int run = 0; run < 150; ++run) {
        grain::CntrlRecord r = {};
        grain::GrainSetDefaults(r);
        float* sliders[] = {&r.matteDensity, &r.blackGloss, &r.masterOffset, &r.redOffset, &r.greenOffset,
                            &r.blueOffset};
        // Every fourth run keeps the defaults, so the ordinary settings are covered along with the
        // extreme ones.
        for (float* s : sliders)
            *s = run % 4 == 0 ? *s : RandomSlider(random, *s);
        // Odd runs get a whole master offset from 0 to 59 in place of whatever the slider draw
        // gave; the defaults kept above belong to even runs and are not touched.
        if (run % 2 == 1)
            r.masterOffset = float(Pick(random, 60));
        RandomBacking(random, r.backingRed, r.backingGreen, r.backingBlue, r.backingType);
        r.backingType = int16_t(run % 3);
        const Size size = kSizes[run % (sizeof(kSizes) / sizeof(kSizes[0]))];
        const bool preview = run % 5 == 4;
        const int backing[3] = {r.backingRed, r.backingGreen, r.backingBlue};
        Picture source = RandomScreen(random, size.w, size.h, backing);
        Picture start = RandomBytes(random, size.w, size.h);
        Picture out = start, expected = start, views[2] = {start, start}, expectedViews[2] = {start, start};

        grain::GrainRemoval fast;
        grain::reference::GrainRemoval slow;
        fast.Prepare(r);
        slow.Prepare(r);
        // The scale that Prepare works out must agree exactly before any pixels are compared,
        // which tells a set-up fault from one in the passes.
        ASSERT_EQ(slow.Scale(), fast.Scale());
        grain::GrainFrame f;
        f.source = source.Data();
        f.sourceStride = f.outputStride = f.viewStride = source.Stride();
        f.width = size.w;
        f.height = size.h;
        f.preview = preview;
        grain::reference::GrainFrame g;
        std::memcpy(static_cast<void*>(&g), &f, sizeof(f));
        f.output = out.Data();
        g.output = expected.Data();
        // A preview has two views besides the output, matte and area, and each side gets its own
        // pair.
        if (preview) {
            f.matteView = views[0].Data();
            f.areaView = views[1].Data();
            g.matteView = expectedViews[0].Data();
            g.areaView = expectedViews[1].Data();
        }
        const int32_t split = size.h / 2;
        // Both bands of the matte pass finish before the first filter band starts. This is the
        // order of the slow side too, so a filter band finds the matte complete on both sides of
        // the split.
        fast.MattePass(f, 0, split);
        fast.MattePass(f, split, size.h - split);
        fast.FilterPass(f, 0, split);
        fast.FilterPass(f, split, size.h - split);
        slow.MattePass(g, 0, size.h);
        slow.FilterPass(g, 0, size.h);
        ASSERT_EQ(expected.bytes, out.bytes) << "run " << run;
        ASSERT_EQ(expectedViews[0].bytes, views[0].bytes) << "run " << run;
        ASSERT_EQ(expectedViews[1].bytes, views[1].bytes) << "run " << run;
    }
}

TEST(FastKernels, BackingCorrectionMatchesTheSlowLoop)
{
    namespace correction = keying::correction;
    for (int32_t lanes : {4, 16}) {
    keying::SetKeyLaneLimitForTest(lanes);
    // Seeded inside the lane loop, so both limits see the same 150 cases.
    std::mt19937 random(5);
    for (int run = 0; run < 150; ++run) {
        correction::CntrlRecord r = {};
        correction::CorrectionSetDefaults(r);
        // A quarter of the runs stay with the default sliders.
        if (run % 4 != 0) {
            r.matteDensity = RandomSlider(random, r.matteDensity);
            r.blackGloss = RandomSlider(random, r.blackGloss);
        }
        RandomBacking(random, r.backingRed, r.backingGreen, r.backingBlue, r.backingType);
        r.backingType = int16_t(run % 3);
        const Size size = kSizes[run % (sizeof(kSizes) / sizeof(kSizes[0]))];
        // Every second run is a preview. No flag is set in the frame for it; the runs differ just
        // in whether a matte view is handed over.
        const bool preview = run % 2 == 1;
        const int backing[3] = {r.backingRed, r.backingGreen, r.backingBlue};
        Picture fg = RandomScreen(random, size.w, size.h, backing), ref = RandomScreen(random, size.w, size.h, backing);
        Picture start = RandomBytes(random, size.w, size.h);
        Picture out = start, expected = start, matte = start, expectedMatte = start;

        correction::BackingCorrection fast;
        correction::reference::BackingCorrection slow;
        fast.Prepare(r);
        slow.Prepare(r);
        correction::CorrectionFrame f;
        f.foreground = fg.Data();
        f.reference = ref.Data();
        f.foregroundStride = f.referenceStride = f.outputStride = f.matteStride = fg.Stride();
        f.width = size.w;
        f.height = size.h;
        correction::reference::CorrectionFrame g;
        // Copied before the output and view pointers are set, so these stay separate for the two
        // sides. It relies on both frame types having the same layout.
        std::memcpy(static_cast<void*>(&g), &f, sizeof(f));
        f.output = out.Data();
        g.output = expected.Data();
        if (preview) {
            f.matteView = matte.Data();
            g.matteView = expectedMatte.Data();
        }
        const int32_t split = size.h / 2;
        fast.ProcessRows(f, 0, split);
        fast.ProcessRows(f, split, size.h - split);
        slow.ProcessRows(g, 0, size.h);
        ASSERT_EQ(expected.bytes, out.bytes) << "run " << run << " lanes " << keying::KeyLanesInUse();
        ASSERT_EQ(expectedMatte.bytes, matte.bytes) << "run " << run;
    }
    }
    // Puts back the limit that the first round lowered to four.
    keying::SetKeyLaneLimitForTest(16);
}

namespace {

// Takes over the whole buffer at once, so the frame must have the picture's size and no padding
// between its rows.
void CopyInto(KeyingFrame& frame, const Picture& p)
{
    frame.Bytes() = p.bytes;
}

}  // namespace

// Whole renders through the zone frame, at every zone count from one to the most (more zones than
// rows included), against the slow loops run over the whole frame at once.
TEST(FastKernels, ZoneRendersMatchTheSlowLoopsAtEveryZoneCount)
{
    namespace grain = keying::grain;
    namespace correction = keying::correction;
    using keying_test::RenderCallScope;
    const Size sizes[] = {{1, 3}, {5, 2}, {37, 11}, {64, 23}, {131, 41}};
    // Six counts against five sizes, so any 30 runs in a row pair each size with each count.
    // Twenty zones are more than the rows of the three smaller frames.
    const int zoneCounts[] = {1, 2, 3, 4, 7, 20};
    std::mt19937 random(909);
    for (int run = 0; run < 60; ++run) {
        const Size size = sizes[run % (sizeof(sizes) / sizeof(sizes[0]))];
        const int zones = zoneCounts[run % (sizeof(zoneCounts) / sizeof(zoneCounts[0]))];
        int16_t red, green, blue, type;
        RandomBacking(random, red, green, blue, type);
        // The type changes with every run and the effect with every third, so nine runs in a row
        // take each effect through all three types.
        type = int16_t(run % 3);
        const int backing[3] = {red, green, blue};
        const Picture a = RandomScreen(random, size.w, size.h, backing);
        const Picture b = RandomScreen(random, size.w, size.h, backing);
        const Picture start = RandomBytes(random, size.w, size.h);
        KeyingFrame fa(size.w, size.h), fb(size.w, size.h), out(size.w, size.h);
        CopyInto(fa, a);
        CopyInto(fb, b);
        Picture expected = start;

        // Reads as (run % 9) / 3: runs 0 to 2 are the composite, 3 to 5 the grain removal, 6 to 8
        // the correction. Run 16 gives 7 / 3 = 2, the correction.
        switch (run % 9 / 3) {
        case 0: {
            composite::CntrlRecord r = {};
            composite::CompositeSetDefaults(r);
            if (run % 2 == 0)
                for (int i = 0; i < composite::kSliderCount; ++i)
                    *composite::SliderField(r, i) = RandomSlider(random, composite::SliderDefault(i));
            // Two runs of every four go without sizing; the others draw 0 to 1 in hundredths.
            r.sizing = run % 4 < 2 ? 0.0f : float(Pick(random, 101)) / 100;
            r.backingRed = red;
            r.backingGreen = green;
            r.backingBlue = blue;
            r.backingType = type;
            int16_t* toggles[] = {&r.fgMatteInvert, &r.bgMatteInvert, &r.matteOutEnable, &r.matteOutInvert,
                                  &r.bgTestEnabled};
            for (int16_t* t : toggles)
                *t = int16_t(Pick(random, 2));
            r.matteOnly = int16_t(Pick(random, 4) == 0);
            r.fgMatteSource = int16_t(Pick(random, 3));
            r.bgMatteSource = int16_t(Pick(random, 3));
            // PrePass gets a copy, so that `r` reaches the zone render as it was set up here.
            composite::CntrlRecord slowRecord = r;
            composite::reference::CompositeKeyer slow;
            slow.PrePass(slowRecord, false, size.w);
            composite::reference::CompositeFrame g;
            g.imageA = a.bytes.data();
            g.imageB = b.bytes.data();
            g.output = expected.Data();
            g.strideA = g.strideB = g.outputStride = expected.Stride();
            g.width = size.w;
            g.height = size.h;
            slow.ProcessRows(g, 0, size.h);
            // The output starts from the same noise as `expected`, so bytes that a render leaves
            // alone must be the same ones on both sides.
            out.Bytes() = start.bytes;
            composite::InstallCompositeEffect();
            // Sets the record and the frames up for the render, so it must come before the launch
            // and last until the launch returns. It ends with this case, while `out` lives on for
            // the comparison below.
            RenderCallScope scope(&r, fa, &fb, out);
            // The comparison follows straight after the switch, so it counts on the zones having
            // finished when this returns.
            composite::CompositeLaunchZoneThreads(zones);
            break;
        }
        case 1: {
            grain::CntrlRecord r = {};
            grain::GrainSetDefaults(r);
            float* sliders[] = {&r.matteDensity, &r.blackGloss, &r.masterOffset, &r.redOffset, &r.greenOffset,
                                &r.blueOffset};
            for (float* s : sliders)
                *s = RandomSlider(random, *s);
            // Replaces the random master offset with a whole number from 0 to 59.
            r.masterOffset = float(Pick(random, 60));
            r.backingRed = red;
            r.backingGreen = green;
            r.backingBlue = blue;
            r.backingType = type;
            grain::reference::GrainRemoval slow;
            slow.Prepare(r);
            grain::reference::GrainFrame g;
            g.source = a.bytes.data();
            g.output = expected.Data();
            g.sourceStride = g.outputStride = expected.Stride();
            g.width = size.w;
            g.height = size.h;
            // The slow side runs each pass over the full frame, matte first, so its result owes
            // nothing to how the zones are cut.
            slow.MattePass(g, 0, size.h);
            slow.FilterPass(g, 0, size.h);
            out.Bytes() = start.bytes;
            grain::InstallGrainEffect();
            // Grain removal reads one picture, so there is no second source; `b` goes unused in
            // these runs.
            RenderCallScope scope(&r, fa, nullptr, out);
            grain::GrainLaunchZoneThreads(zones);
            break;
        }
        default: {
            correction::CntrlRecord r = {};
            correction::CorrectionSetDefaults(r);
            r.matteDensity = RandomSlider(random, r.matteDensity);
            r.blackGloss = RandomSlider(random, r.blackGloss);
            r.backingRed = red;
            r.backingGreen = green;
            r.backingBlue = blue;
            r.backingType = type;
            correction::reference::BackingCorrection slow;
            slow.Prepare(r);
            correction::reference::CorrectionFrame g;
            g.foreground = a.bytes.data();
            g.reference = b.bytes.data();
            g.output = expected.Data();
            g.foregroundStride = g.referenceStride = g.outputStride = expected.Stride();
            g.width = size.w;
            g.height = size.h;
            slow.ProcessRows(g, 0, size.h);
            out.Bytes() = start.bytes;
            correction::InstallCorrectionEffect();
            // The first source is the foreground and the second the reference, matching `a` and
            // `b` on the slow side.
            RenderCallScope scope(&r, fa, &fb, out);
            correction::CorrectionLaunchZoneThreads(zones);
            break;
        }
        }
        // One check serves all three effects; the message gives the effect number, zone count and
        // size needed to find a failing run again.
        ASSERT_EQ(expected.bytes, out.Bytes()) << "run " << run << " effect " << run % 9 / 3 << " zones " << zones
                                               << " size " << size.w << "x" << size.h;
    }
}
