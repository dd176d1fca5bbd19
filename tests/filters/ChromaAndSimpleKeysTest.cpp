// Chroma Key and the simple keys rendered on the effect's frame: worked values, the garbage
// matte's columns, the choice of the screen colour, and the four-at-a-time pass against a plain
// one-pixel-at-a-time reference written from the key's formulas.
#include "filters/keys/ChromaKeyFilter.h"
#include "imaging/ReferenceRandom.h"
#include "tests/filters/FilterTestSupport.h"

#include <algorithm>
#include <map>

namespace {

enum : uint8_t { kChromaKey = 19, kRGBDifference = 20, kLumaKey = 21, kLumaDarker = 22, kPremultAlpha = 23 };

// The key of one pixel straight from the formulas, in single precision, for any screen.
struct Reference {
    float wr, wg, wb, density, lightness, balance, spill, tone, range;
    uint32_t key;

    uint32_t Key(uint32_t px) const
    {
        const uint32_t kb = key & 255, kg = (key >> 8) & 255, kr = (key >> 16) & 255;
        int screen = (kb >= kr && kb >= kg) ? 0 : ((kg >= kr && kg >= kb) ? 1 : 2);  // byte of P
        const int others[3][2] = {{2, 1}, {2, 0}, {1, 0}};                           // X, Y bytes
        float c[3] = {float(px & 255), float((px >> 8) & 255), float((px >> 16) & 255)};
        const float w[3] = {c[0] * wb, c[1] * wg, c[2] * wr};
        const float x = w[others[screen][0]], y = w[others[screen][1]];
        const float hi = x > y ? x : y, lo = x < y ? x : y;
        const float m = balance * hi + (1.0f - balance) * lo;
        float k = lightness * (w[screen] - density * m);
        k = k < 0.0f ? 0.0f : (k > 1.0f ? 1.0f : k);
        const float a = 1.0f - k;
        if (a == 0.0f)
            return px & 0x00FFFFFF;
        const int alpha = int(float(px >> 24) * a);
        const float keyc[3] = {float(kb), float(kg), float(kr)};
        int out[3];
        for (int i = 0; i < 3; ++i) {
            const float v = (c[i] - keyc[i] * k) / a;
            out[i] = int(v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v));
        }
        if (alpha > 25) {
            const float X = float(out[others[screen][0]]), Y = float(out[others[screen][1]]);
            const float d1 = std::max(0.0f, Y - X), d2 = std::max(0.0f, X - Y), low = std::min(X, Y);
            const int limit = int(tone * d1 + (1.0f - tone) * low + spill * Y + range * d2);
            out[screen] = std::max(0, std::min(out[screen], limit));
        }
        return uint32_t(out[0] | out[1] << 8 | out[2] << 16 | alpha << 24);
    }
};

}  // namespace

class KeyFiltersTest : public FilterFixture {
protected:
    std::vector<uint32_t> Render(uint8_t number, const std::map<uint32_t, int32_t>& settings,
                                 const std::map<int32_t, float>& params, const std::vector<uint32_t>& in,
                                 const std::map<int32_t, uint32_t>& colours = {})
    {
        FilterTrack* track = AddFilter(number);
        for (const auto& s : settings)
            track->GetFilter()->GetParams().Insert(s.first, s.second);
        for (const auto& p : params)
            SetParam(track, p.first, p.second);
        for (const auto& c : colours)
            SetColourParam(track, c.first, c.second);
        SetFrameRow(in);
        track->GetFilter()->Render();
        List().RemoveTrack(1);
        std::vector<uint32_t> out;
        for (int x = 0; x < int(in.size()); ++x)
            out.push_back(At(x));
        return out;
    }
};

TEST_F(KeyFiltersTest, ChromaKeyWorkedValues)
{
    const uint32_t key = Px(60, 80, 160);
    // Balance 100, Density 100 and channel weights 1/256 make k = 4 (B - max(R, G)) / 256 exactly.
    const std::map<int32_t, float> exact = {{65, 100}, {62, 100}};
    const struct {
        const char* what;
        std::map<int32_t, float> params;
        uint32_t in, out;
    } cases[] = {
        // k = 1.16 before the clamp: transparent, colours untouched.
        {"the default key colour", {}, Px(60, 80, 160, 200), Px(60, 80, 160, 0)},
        // k = 0: alpha and colours stay; the spill limit (here red / 2) is above blue.
        {"far from the screen", {}, Px(255, 0, 0, 77), Px(255, 0, 0, 77)},
        // k = 0.5: alpha 100; B (132 - 80) / 0.5 = 104, G 40, R 140; blue limited to
        // 0.5 x 40 + 0.5 x 40 + 0.5 x 100 = 90.
        {"half keyed, spill limited", exact, Px(100, 60, 132, 200), Px(140, 40, 90, 100)},
        // Alpha 50 x 0.5 = 25: no spill step.
        {"alpha 25 after keying keeps its spill", exact, Px(100, 60, 132, 50), Px(140, 40, 104, 25)},
        // Tone Mix 200, Spill Ratio 0, Range 0: limit = 2 x 0 - 40 - 0 - 100 < 0, so blue 0.
        {"a negative limit gives 0", {{65, 100}, {62, 100}, {158, 200}, {157, 0}, {159, 0}},
         Px(100, 60, 132, 200), Px(140, 40, 0, 100)},
    };
    // Five alike: four at a time and one alone.
    for (const auto& c : cases)
        EXPECT_EQ(Render(kChromaKey, {}, c.params, std::vector<uint32_t>(5, c.in), {{59, key}}),
                  std::vector<uint32_t>(5, c.out))
            << c.what;
}

TEST_F(KeyFiltersTest, ChromaKeyScreenColourTiesAndGarbageMatte)
{
    EXPECT_EQ(DominantColor::ScreenOf(Px(10, 90, 90)), DominantColor::kBlueScreen);
    EXPECT_EQ(DominantColor::ScreenOf(Px(90, 90, 10)), DominantColor::kGreenScreen);
    EXPECT_EQ(DominantColor::ScreenOf(Px(91, 90, 10)), DominantColor::kRedScreen);
    EXPECT_EQ(DominantColor::ScreenOf(Px(0, 0, 0)), DominantColor::kBlueScreen);

    // Left and Right 0.5: columns 5 .. 4 on 10 pixels (none), 5 .. 5 on 11. A pixel far from the
    // screen keeps alpha 255 only inside.
    for (int width : {10, 11}) {
        const std::vector<uint32_t> row(size_t(width), Px(255, 0, 0));
        const std::vector<uint32_t> out = Render(kChromaKey, {}, {{24, 0.5f}, {26, 0.5f}}, row);
        for (int x = 0; x < width; ++x)
            EXPECT_EQ(out[size_t(x)] >> 24, (width == 11 && x == 5) ? 255u : 0u) << width << " " << x;
    }
    // Top 0.5 on two rows: the top row is outside.
    FilterTrack* track = AddFilter(kChromaKey);
    SetParam(track, 25, 0.5f);
    SetFrame(2, 2, {Px(255, 0, 0), Px(255, 0, 0), Px(255, 0, 0), Px(255, 0, 0)});
    track->GetFilter()->Render();
    EXPECT_EQ(At(0, 0) >> 24, 0u);
    EXPECT_EQ(At(1, 1) >> 24, 255u);
}

// Rows of every length from 1 to 9 (four at a time and the rest), all three screens, on a host
// without and with a pool: each pixel as the reference keys it.
TEST_F(KeyFiltersTest, ChromaKeyPassMatchesTheOnePixelReference)
{
    ReferenceRandom random(11);
    const uint32_t keys[] = {Px(60, 80, 160), Px(40, 200, 90), Px(210, 30, 60)};
    TestHost pooled(4);
    pooled.SetMultiprocessing(true);
    for (uint32_t key : keys) {
        // Red 200, Green 50 and Blue 100 weigh the channels 1.2, 0.9 and 1.0 (over 256).
        Reference ref{};
        ref.key = key;
        ChromaKeyer keyer(nullptr, key, 100, 150, 50, 200, 50, 40, 50, 50, 150, Rect{0, 0, 64, 64});
        ref.wr = keyer.weightRed;
        ref.wg = keyer.weightGreen;
        ref.wb = keyer.weightBlue;
        ref.density = keyer.dominant.density;
        ref.lightness = keyer.dominant.lightness;
        ref.balance = keyer.dominant.balance;
        ref.spill = keyer.dominant.spillRatio;
        ref.tone = keyer.dominant.toneMix;
        ref.range = keyer.dominant.range;
        for (int width = 1; width <= 9; ++width) {
            for (Host* h : {static_cast<Host*>(&host), static_cast<Host*>(&pooled)}) {
                const Rect bounds{0, 0, 8, int16_t(width)};
                PixWorld image(&bounds);
                std::vector<uint32_t> in;
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < width; ++x) {
                        // Near the key colour half the time, so every branch is met.
                        uint32_t p = uint32_t(random.Next()) << 17 ^ uint32_t(random.Next());
                        if (random.Next() & 1)
                            p = (p & 0xFF000000u) | ((key + (p & 0x0F0F0F)) & 0x00FFFFFFu);
                        // Low alphas, so that keyed ones fall on both sides of 25.
                        if (random.Next() & 1)
                            p = (p & 0x00FFFFFFu) | uint32_t(random.Next() % 80) << 24;
                        image.PixelRow(y)[x] = p;
                        in.push_back(p);
                    }
                ChromaKeyRender(h, &image, key, 100, 150, 50, 200, 50, 40, 50, 50, 150, Rect{0, 0, 8, int16_t(width)});
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < width; ++x)
                        ASSERT_EQ(image.PixelRow(y)[x], ref.Key(in[size_t(y * width + x)]))
                            << std::hex << in[size_t(y * width + x)] << std::dec << " width " << width;
            }
        }
    }
}

TEST_F(KeyFiltersTest, ChromaKeyStopsOnAnAbort)
{
    // Asked to stop at once, on the calling thread or on the pool, the key leaves the frame as it
    // was; asked at the second poll on the calling thread, rows 0 .. 63 are keyed and the rest not.
    TestHost pooled(4);
    pooled.SetMultiprocessing(true);
    const uint32_t key = Px(60, 80, 160);
    for (TestHost* h : {&host, &pooled}) {
        for (int after : {0, 1}) {
            if (after == 1 && h == &pooled)
                continue;
            const Rect bounds{0, 0, 100, 20};
            PixWorld image(&bounds);
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 20; ++x)
                    image.PixelRow(y)[x] = key;
            h->abortPolls = 0;
            h->SetAbortAfter(after, 1);
            ChromaKeyRender(h, &image, key, 100, 150, 50, 200, 50, 40, 50, 50, 150, bounds);
            h->SetAbortAfter(-1);
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 20; ++x) {
                    const bool keyed = after == 1 && y < 64;
                    ASSERT_EQ(image.PixelRow(y)[x] == key, !keyed) << "after " << after << ": " << x << ", " << y;
                }
        }
    }
}

TEST_F(KeyFiltersTest, SimpleKeysWorkedValues)
{
    const uint32_t key = Px(60, 80, 160);
    const uint32_t nextToKey = Px(61, 80, 160, 9);
    const struct {
        const char* what;
        uint8_t number;
        std::map<uint32_t, int32_t> settings;
        std::map<int32_t, float> params;
        std::vector<uint32_t> in, out;
    } cases[] = {
        {"RGB Difference at Similarity 0 keys the key colour only", kRGBDifference, {}, {},
         {Px(60, 80, 160, 0), nextToKey}, {Px(60, 80, 160, 0), Px(61, 80, 160, 255)}},
        {"Similarity 0.9 is threshold 0 as well", kRGBDifference, {}, {{58, 0.9f}},
         {Px(60, 80, 160, 7), nextToKey}, {Px(60, 80, 160, 0), Px(61, 80, 160, 255)}},
        {"Similarity 1 takes in a distance of 6", kRGBDifference, {}, {{58, 1}},
         {Px(63, 83, 160), Px(63, 84, 160)}, {Px(63, 83, 160, 0), Px(63, 84, 160, 255)}},
        {"Invert Key", kRGBDifference, {{10000, 1}}, {}, {key, nextToKey}, {Px(60, 80, 160, 255), Px(61, 80, 160, 0)}},
        {"Luma Key at Similarity 0 keys nothing", kLumaKey, {}, {}, {Px(60, 80, 160, 3), Px(0, 0, 0, 0)},
         {Px(60, 80, 160, 255), Px(0, 0, 0, 255)}},
        {"Luma Key inverted", kLumaKey, {{10000, 1}}, {}, {key}, {Px(60, 80, 160, 0)}},
        // The same squared level as the key is not darker.
        {"Luma Darker", kLumaDarker, {}, {}, {Px(160, 80, 60, 0), Px(60, 80, 159)},
         {Px(160, 80, 60, 255), Px(60, 80, 159, 0)}},
        // 64 / (128 / 255) = 127.5; alpha 0 and 255 pixels keep their colours.
        {"Premultiplied Alpha over black", kPremultAlpha, {}, {}, {Px(64, 64, 64, 128), Px(9, 9, 9, 0), Px(9, 9, 9)},
         {Px(127, 127, 127, 128), Px(9, 9, 9, 0), Px(9, 9, 9)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Render(c.number, c.settings, c.params, c.in), c.out) << c.what;
}
