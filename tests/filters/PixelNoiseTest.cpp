// The pixel-noise filters on the effect's frame: a worked offset from the reference sequence
// written out here, clip and wrap, the seed's whole part, frames and previews of one pattern, the
// ink opacities, alpha noise, and noise fields that cannot be had.
#include "filters/renders/PixelNoiseFilters.h"
#include "tests/filters/FilterTestSupport.h"
#include "imaging/NoiseField.h"
#include "imaging/PixelChooser.h"
#include "imaging/ReferenceRandom.h"
#include "tests/support/AllocationFailure.h"
#include "tests/support/ChooserSettings.h"

#include <map>

namespace {

enum : uint8_t { kLumaNoise = 31, kRGBNoise = 32, kInkNoise = 33, kAlphaNoise = 34 };

// The engine's generator, written out: state x 1103515245 + 12345, bits 16 .. 30.
struct Sequence {
    uint32_t state;
    int32_t Next()
    {
        state = state * 1103515245u + 12345u;
        return int32_t((state >> 16) & 0x7FFF);
    }
};

// The colour noise n of the first pixel of the first row: each field row draws a selection seed,
// then a red one; the red row's first draw less 16383.
int32_t FirstOffset(int32_t seed)
{
    Sequence rows{uint32_t(seed)};
    rows.Next();
    Sequence red{uint32_t(rows.Next())};
    return red.Next() - 16383;
}

uint32_t Grey(uint32_t v, uint32_t alpha = 255)
{
    return Px(v, v, v, alpha);
}

}  // namespace

class PixelNoiseTest : public FilterFixture {
protected:
    // Renders a new filter over the frame as it stands and answers all its pixels.
    std::vector<uint32_t> Render(uint8_t number, const std::map<uint32_t, int32_t>& settings,
                                 const std::map<int32_t, float>& params, const std::map<int32_t, uint32_t>& colours = {})
    {
        FilterTrack* track = AddFilter(number);
        for (const auto& s : settings)
            track->GetFilter()->GetParams().Insert(s.first, s.second);
        for (const auto& p : params)
            SetParam(track, p.first, p.second);
        for (const auto& c : colours)
            SetColourParam(track, c.first, c.second);
        track->GetFilter()->Render();
        List().RemoveTrack(1);
        return Pixels();
    }
    std::vector<uint32_t> Pixels()
    {
        std::vector<uint32_t> out;
        for (int y = 0; y < Frame().Height(); ++y)
            for (int x = 0; x < Frame().Width(); ++x)
                out.push_back(At(x, y));
        return out;
    }
    // A w x h frame of one pixel, at the host's full size.
    void Flat(int w, int h, uint32_t p)
    {
        host.SetFrameSize(int16_t(w), int16_t(h));
        SetFrame(w, h, std::vector<uint32_t>(size_t(w * h), p));
    }
};

TEST_F(PixelNoiseTest, ClipOrWrapAWorkedOffset)
{
    // A seed and a Noise amount whose first offset is exactly +10: (amount x n) >> 14 = 10.
    int32_t seed = -1, amount = 0;
    for (int32_t s = 0; s < 1000 && seed < 0; ++s) {
        const int32_t n = FirstOffset(s);
        for (int32_t a = 1; a <= 100 && seed < 0; ++a)
            if (((a * n) >> 14) == 10) {
                seed = s;
                amount = a;
            }
    }
    ASSERT_GE(seed, 0);
    const std::map<int32_t, float> params = {{188, 100}, {189, float(amount)}, {190, float(seed)}};
    Flat(1, 1, Grey(250, 60));
    EXPECT_EQ(Render(kLumaNoise, {{10004, 0}}, params)[0], Grey(4, 60)) << "250 + 10 wraps";
    Flat(1, 1, Grey(250, 60));
    EXPECT_EQ(Render(kLumaNoise, {}, params)[0], Grey(255, 60)) << "a new filter clips";
}

TEST_F(PixelNoiseTest, OnePatternOverFramesSeedsAndPreviews)
{
    const std::map<int32_t, float> params = {{188, 60}, {189, 50}, {190, 12.7f}};
    Flat(16, 8, Grey(128));
    const std::vector<uint32_t> full = Render(kLumaNoise, {}, params);
    EXPECT_NE(full, std::vector<uint32_t>(full.size(), Grey(128)));

    host.SetCurrentFrameForTest(10);
    Flat(16, 8, Grey(128));
    std::map<int32_t, float> whole = params;
    whole[190] = 12;
    EXPECT_EQ(Render(kLumaNoise, {}, whole), full) << "another frame, seed 12";
    Flat(16, 8, Grey(128));
    whole[190] = 13;
    EXPECT_NE(Render(kLumaNoise, {}, whole), full);

    // Half the host's frame width: every second row and column of the full-size pattern.
    host.SetFrameSize(16, 8);
    SetFrame(8, 4, std::vector<uint32_t>(32, Grey(128)));
    const std::vector<uint32_t> half = Render(kLumaNoise, {}, params);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(half[size_t(y * 8 + x)], full[size_t(2 * y * 16 + 2 * x)]) << x << "," << y;

    Flat(16, 8, Grey(128));
    EXPECT_EQ(Render(kLumaNoise, {}, {{188, 0}, {189, 50}}), std::vector<uint32_t>(128, Grey(128))) << "Pixel % 0";
}

TEST_F(PixelNoiseTest, LinkedRatiosInkAndAlpha)
{
    // Linked, amounts 50, 25, 0: red and green move together, green by about half, blue never.
    Flat(64, 2, Px(128, 128, 128));
    int moved = 0;
    for (uint32_t p : Render(kRGBNoise, {{10003, 1}}, {{188, 100}, {191, 50}, {192, 25}, {193, 0}})) {
        const int dr = int((p >> 16) & 255) - 128, dg = int((p >> 8) & 255) - 128;
        EXPECT_EQ(p & 255, 128u);
        EXPECT_TRUE((dr >= 0) == (dg >= 0) || dg == 0) << dr << " " << dg;
        EXPECT_LE(std::abs(dg - dr / 2), 1) << dr << " " << dg;
        moved += dr != 0;
    }
    EXPECT_GT(moved, 64);

    // Black ink on white: Min 80 over Max 50 is taken as 50, opacity 128: 255 - 255 x 128 / 256.
    Flat(4, 1, Px(255, 255, 255, 9));
    const std::vector<uint32_t> reversed = Render(kInkNoise, {}, {{188, 100}, {195, 80}, {196, 50}}, {{194, Px(0, 0, 0)}});
    EXPECT_EQ(reversed, std::vector<uint32_t>(4, Px(127, 127, 127, 9)));
    Flat(4, 1, Px(255, 255, 255, 9));
    EXPECT_EQ(Render(kInkNoise, {}, {{188, 100}, {195, 50}, {196, 50}}, {{194, Px(0, 0, 0)}}), reversed);
    EXPECT_EQ(InkOpacity(33.7f), 84);
    EXPECT_EQ(InkOpacity(100), 256);

    // Offset 40 with Noise 0 still runs: every chosen alpha rises by 40, held at 255.
    SetFrame(2, 1, {Grey(9, 100), Grey(9, 230)});
    EXPECT_EQ(Render(kAlphaNoise, {}, {{188, 100}, {189, 0}, {197, 40}}),
              (std::vector<uint32_t>{Grey(9, 140), Grey(9, 255)}));
}

TEST_F(PixelNoiseTest, FieldSizeAndFieldsThatCannotBeHad)
{
    int32_t w = 0, h = 0;
    host.SetFrameSize(720, 486);
    SetFrame(360, 2, std::vector<uint32_t>(720, 0));
    NoiseFieldSize(&host, 360, 243, &w, &h);
    EXPECT_EQ(w, 720);
    EXPECT_EQ(h, 486);
    host.SetFrameSize(0, 0);
    NoiseFieldSize(&host, 360, 243, &w, &h);
    EXPECT_EQ(w, 360) << "a full width of 0 counts as full size";
    host.SetFrameSize(32767, 10);
    SetFrame(1, 1, {0});
    NoiseFieldSize(&host, 1, 10, &w, &h);
    EXPECT_EQ(w, 32767);
    EXPECT_EQ(h, 32767) << "held to the largest image";

    const std::map<int32_t, float> params = {{188, 70}, {189, 40}, {190, 3}};
    Flat(9, 5, Grey(100, 50));
    const std::vector<uint32_t> before = Pixels();
    const int count = CountAllocations([&] { Render(kLumaNoise, {}, params); });
    Flat(9, 5, Grey(100, 50));
    const std::vector<uint32_t> rendered = Render(kLumaNoise, {}, params);
    ASSERT_GE(count, 3);
    int alerted = 0;
    for (int i = 0; i < count; ++i) {
        Flat(9, 5, Grey(100, 50));
        const int alerts = host.outOfMemoryAlerts;
        std::vector<uint32_t> out;
        {
            FailingAllocation fail(i);
            out = Render(kLumaNoise, {}, params);
        }
        const int shown = host.outOfMemoryAlerts - alerts;
        EXPECT_LE(shown, 1) << i;
        if (shown == 1) {
            ++alerted;
            EXPECT_EQ(out, before) << "an alert leaves the target as it was";
        } else {
            EXPECT_TRUE(out == before || out == rendered) << i;
        }
    }
    EXPECT_GE(alerted, 1);
}

// The noises rewrite the target in place: the same as the generator writing from a separate
// unfiltered copy, with a soft chooser weighing by colour.
TEST_F(PixelNoiseTest, InPlaceGivesWhatACopyGives)
{
    const Rect bounds{0, 0, 9, 37};
    PixWorld original(&bounds);
    ReferenceRandom random(3);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 37; ++x)
            original.PixelRow(y)[x] = uint32_t(random.Next()) << 17 ^ uint32_t(random.Next()) << 2;
    host.SetFrameSize(37, 9);
    SetFrame(37, 9, std::vector<uint32_t>(37 * 9, 0));
    const FilterGeneralSettings soft = chooser_settings::Colour(kChooseLuminance, 40, 180, 30);
    PixelNoiseSettings colour;
    colour.strength = 0.6f;
    colour.seed = 9;
    colour.amountRed = 80;
    colour.amountGreen = 33;
    colour.amountBlue = 7;
    PixelNoiseSettings alpha = colour;
    alpha.kind = NoiseKind::Alpha;
    alpha.amount = 60;
    alpha.offset = -20;
    alpha.action = 2;
    PixelNoiseSettings ink = colour;
    ink.kind = NoiseKind::Ink;
    ink.ink = 0xFF20C040u;
    ink.minOpacity = 40;
    ink.maxOpacity = 230;
    ink.inkMode = 3;
    for (const PixelNoiseSettings& s : {colour, alpha, ink}) {
        PixWorld inPlace(&bounds), copy(&bounds), expected(&bounds);
        inPlace.CopyFrom(original);
        PixelNoiseRender(&host, &inPlace, soft, s);

        copy.CopyFrom(original);
        PixelChooser chooser(false, soft, &copy);
        PixelChooser* choosers[1] = {&chooser};
        NoiseField field;
        switch (s.kind) {
        case NoiseKind::Colour:
            MakeColorNoiseField(&field, &copy, &expected, s.strength, s.amountRed, s.amountGreen, s.amountBlue, false,
                                false, s.seed, 9, 37, choosers, 1);
            ASSERT_TRUE(field.ok);
            ApplyColorNoise(&field);
            break;
        case NoiseKind::Alpha:
            MakeAlphaNoiseField(&field, &copy, &expected, s.strength, s.amount, s.offset, s.action, s.seed, 9, 37,
                                choosers, 1);
            ASSERT_TRUE(field.ok);
            ApplyAlphaNoise(&field);
            break;
        case NoiseKind::Ink:
            MakeInkNoiseField(&field, &copy, &expected, s.strength, s.ink, s.minOpacity, s.maxOpacity, s.inkMode,
                              s.seed, 9, 37, choosers, 1);
            ASSERT_TRUE(field.ok);
            ApplyInkNoise(&field);
            break;
        }
        int changed = 0;
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 37; ++x) {
                ASSERT_EQ(inPlace.PixelRow(y)[x], expected.PixelRow(y)[x]) << x << "," << y;
                changed += inPlace.PixelRow(y)[x] != original.PixelRow(y)[x];
            }
        EXPECT_GT(changed, 20);
    }
}
