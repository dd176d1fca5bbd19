// MultiTone and Posterize on the effect's frame: the colour map at its worked levels, Source stops,
// the stop positions, the channel choices, and the posterize tables with bias and scramble, all
// from levels worked by hand.
#include "filters/renders/MultiToneFilter.h"
#include "tests/filters/FilterTestSupport.h"
#include "imaging/PixelChooser.h"
#include "tests/support/AllocationFailure.h"
#include "tests/support/ChooserSettings.h"

#include <functional>
#include <map>

namespace {

enum : uint8_t { kMultiTone = 27, kPosterize = 35 };

uint32_t Grey(uint32_t v, uint32_t alpha = 255)
{
    return Px(v, v, v, alpha);
}

// Every grey level once, with alphas that differ from the levels.
std::vector<uint32_t> Greys()
{
    std::vector<uint32_t> row;
    for (uint32_t v = 0; v < 256; ++v)
        row.push_back(Grey(v, (v * 7 + 3) & 255));
    return row;
}

}  // namespace

class RenderFiltersTest : public FilterFixture {
protected:
    std::vector<uint32_t> Render(uint8_t number, const std::map<uint32_t, int32_t>& settings,
                                 const std::map<int32_t, float>& params, const std::vector<uint32_t>& in)
    {
        FilterTrack* track = AddFilter(number);
        for (const auto& s : settings)
            track->GetFilter()->GetParams().Insert(s.first, s.second);
        for (const auto& p : params)
            SetParam(track, p.first, p.second);
        SetFrameRow(in);
        track->GetFilter()->Render();
        List().RemoveTrack(1);
        std::vector<uint32_t> out;
        for (int x = 0; x < int(in.size()); ++x)
            out.push_back(At(x));
        return out;
    }

    // The red channel each grey level becomes, alphas checked unchanged.
    std::vector<int> PosterizedReds(const std::map<int32_t, float>& params)
    {
        const std::vector<uint32_t> in = Greys();
        const std::vector<uint32_t> out = Render(kPosterize, {}, params, in);
        std::vector<int> reds;
        for (size_t v = 0; v < out.size(); ++v) {
            EXPECT_EQ(out[v] >> 24, in[v] >> 24) << "alpha of level " << v;
            reds.push_back(int((out[v] >> 16) & 255));
        }
        return reds;
    }

    static std::vector<int> Steps(std::function<int(int)> f)
    {
        std::vector<int> out;
        for (int v = 0; v < 256; ++v)
            out.push_back(f(v));
        return out;
    }
};

TEST_F(RenderFiltersTest, MultiToneWorkedLevels)
{
    const struct {
        const char* what;
        std::map<uint32_t, int32_t> settings;
        std::map<int32_t, float> params;
        std::vector<uint32_t> in, out;
    } cases[] = {
        // Level 255 is 63/64 of the way from Color 3 (165, 82, 16) to White; black is the Black
        // stop (its alpha byte 0 unused); 128 is Color 2 exactly.
        {"default stops", {}, {}, {Grey(255, 9), Grey(0, 200), Grey(128)},
         {Px(253, 252, 251, 9), Px(0, 0, 0, 200), Px(57, 115, 148)}},
        {"inner stops Off: trunc(255 L / 256)", {{10006, 2}, {10007, 2}, {10002, 2}}, {},
         {Grey(64), Grey(128), Grey(255), Grey(1)}, {Grey(63), Grey(127), Grey(254), Grey(0)}},
        {"any stored value but 0 and 1 is Off", {{10006, 7}, {10007, 200}, {10002, 2}}, {}, {Grey(128)}, {Grey(127)}},
        // Black Source, Color 1 (27, 57, 78) at 64: level 32 is trunc(C1 / 2) plus half of the pixel.
        {"a Source stop", {{10003, 1}}, {}, {Grey(32), Grey(0, 5), Grey(64)},
         {Px(13 + 16, 28 + 16, 39 + 16), Px(0, 0, 0, 5), Px(27, 57, 78)}},
        {"all stops Source", {{10003, 1}, {10006, 1}, {10007, 1}, {10002, 1}, {10005, 1}}, {},
         {Px(1, 2, 3, 4), Px(250, 9, 30)}, {Px(1, 2, 3, 4), Px(250, 9, 30)}},
        {"Red Inverse: red 0 is level 255", {{10004, 5}}, {}, {Px(0, 255, 255, 1)}, {Px(253, 252, 251, 1)}},
        {"Channels Red", {{10008, 1}}, {}, {Grey(128, 3)}, {Px(57, 128, 128, 3)}},
        {"Channels Difference", {{10008, 7}}, {}, {Grey(128, 3)}, {Px(71, 13, 20, 3)}},
        {"Mix w Orig 100", {}, {{116, 100}}, {Grey(128), Grey(7)}, {Grey(128), Grey(7)}},
        {"a hard chooser: luminance 100 to 200", {{10000, 1}}, {{104, 100}, {105, 200}},
         {Grey(255), Grey(128), Grey(99)}, {Grey(255), Px(57, 115, 148), Grey(99)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Render(kMultiTone, c.settings, c.params, c.in), c.out) << c.what;
}

TEST_F(RenderFiltersTest, MultiToneStopsAndColourMap)
{
    float p[5];
    MultiToneStopPositions(128, 50, 50, p);
    EXPECT_EQ(std::vector<float>(p, p + 5), (std::vector<float>{0, 64, 128, 192, 256}));
    MultiToneStopPositions(0, 50, 50, p);
    EXPECT_FLOAT_EQ(p[2], 0.1f) << "Midpoint 0";
    EXPECT_FLOAT_EQ(p[1], float(0.1f * 50 * 0.01));
    MultiToneStopPositions(255, 0, 100, p);
    EXPECT_FLOAT_EQ(p[2], 255.0f);
    EXPECT_FLOAT_EQ(p[1], float(double(0.1f) * 255 * 0.01)) << "level 0 is 0.1";
    EXPECT_FLOAT_EQ(p[3], float(255 + 1 * double(99.9f) * 0.01)) << "level 100 is 99.9";
    EXPECT_LT(p[3], 256.0f);

    // Black Source, Color 1 Color at 64: level 0 is all pixel, 32 half, 64 plain Color 1.
    const Rect bounds{0, 0, 1, 1};
    PixWorld image(&bounds);
    image.PixelRow(0)[0] = 0;
    PixelChooser chooser(false, chooser_settings::Colour(kChooseAll, 0, 0, 0), &image);
    MultiToneFilterRender r(&image, &image, 0, &chooser, 0, &image, true);
    const uint32_t colours[5] = {0, Px(27, 57, 78), Px(57, 115, 148), Px(165, 82, 16), Px(255, 255, 255)};
    const uint8_t modes[5] = {kStopSource, kStopColor, kStopColor, kStopColor, kStopColor};
    MultiToneStopPositions(128, 50, 50, p);
    r.BuildColorMap(colours, modes, p);
    EXPECT_EQ(r.levelKind[0], kLevelBlend);
    EXPECT_EQ(r.levelWeight[0], 256);
    EXPECT_EQ(r.table0[0], 0);
    EXPECT_EQ(r.levelKind[32], kLevelBlend);
    EXPECT_EQ(r.levelWeight[32], 128);
    EXPECT_EQ(r.table0[32], 13);
    EXPECT_EQ(r.levelKind[64], kLevelColor);
    EXPECT_EQ(r.table1[64], 57);
}

TEST_F(RenderFiltersTest, PosterizeLevels)
{
    const auto six = Steps([](int v) { return v <= 25 ? 0 : v <= 76 ? 51 : v <= 127 ? 102 : v <= 178 ? 153 : v <= 229 ? 204 : 255; });
    const auto two = Steps([](int v) { return v <= 127 ? 0 : 255; });
    const struct {
        const char* what;
        std::map<int32_t, float> params;
        std::vector<int> reds;
    } cases[] = {
        {"6 levels", {}, six},
        {"2 levels", {{202, 2}}, two},
        {"1 level counts as 2", {{202, 1}}, two},
        {"2.4 rounds to 2", {{202, 2.4f}}, two},
        // Levels 0, 255 x 0.5^6 = 3.98 and 255; halfway points 1.99 and 129.49.
        {"bias +100", {{202, 3}, {205, 100}}, Steps([](int v) { return v <= 1 ? 0 : v <= 129 ? 3 : 255; })},
        // Levels 0, 251.02 and 255.
        {"bias -100", {{202, 3}, {205, -100}}, Steps([](int v) { return v <= 125 ? 0 : v <= 253 ? 251 : 255; })},
        {"50 levels is the identity", {{202, 50}, {205, 60}, {206, 9}}, Steps([](int v) { return v; })},
        {"one swap of two levels inverts", {{202, 2}, {206, 1}, {190, 417}}, Steps([](int v) { return v <= 127 ? 255 : 0; })},
        {"Mix with Original 100", {{116, 100}}, Steps([](int v) { return v; })},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PosterizedReds(c.params), c.reds) << c.what;
}

TEST_F(RenderFiltersTest, PosterizeScrambleIsRepeatableAndPerChannel)
{
    const std::vector<uint32_t> in = Greys();
    const std::map<int32_t, float> scrambled = {{202, 9}, {203, 9}, {206, 5}, {207, 3}, {190, 33.9f}};
    const std::vector<uint32_t> first = Render(kPosterize, {}, scrambled, in);
    EXPECT_EQ(Render(kPosterize, {}, scrambled, in), first) << "two renders";
    std::map<int32_t, float> otherSeed = scrambled;
    otherSeed[190] = 33;
    EXPECT_EQ(Render(kPosterize, {}, otherSeed, in), first) << "seed 33.9 is 33";
    // A channel's scramble does not depend on the others' swap counts.
    std::map<int32_t, float> lessGreen = scrambled;
    lessGreen[207] = 0;
    const std::vector<uint32_t> changed = Render(kPosterize, {}, lessGreen, in);
    bool greenDiffers = false;
    for (size_t v = 0; v < in.size(); ++v) {
        EXPECT_EQ(changed[v] & 0xFF0000, first[v] & 0xFF0000) << v;
        greenDiffers = greenDiffers || (changed[v] & 0xFF00) != (first[v] & 0xFF00);
    }
    EXPECT_TRUE(greenDiffers);
    // A hard chooser (luminance 100 to 200) limits the levels to the chosen pixels.
    const std::vector<uint32_t> chosen = Render(kPosterize, {{10000, 1}}, {{104, 100}, {105, 200}}, in);
    for (int v = 0; v < 256; ++v) {
        const int six = v <= 25 ? 0 : v <= 76 ? 51 : v <= 127 ? 102 : v <= 178 ? 153 : v <= 229 ? 204 : 255;
        EXPECT_EQ(chosen[size_t(v)], v >= 100 && v <= 200 ? Grey(uint32_t(six), in[size_t(v)] >> 24) : in[size_t(v)]) << v;
    }
    // Without swaps the seed changes nothing.
    EXPECT_EQ(Render(kPosterize, {}, {{190, 5}}, in), Render(kPosterize, {}, {{190, 700}}, in));
}

TEST_F(RenderFiltersTest, BuffersThatCannotBeHadLeaveTheFrame)
{
    // Every allocation of a render in turn fails: the frame keeps its pixels. Posterize reports
    // only a row buffer it could not have (one alert over all the failures); MultiTone reports
    // nothing. Each render changes the frame when nothing fails.
    std::vector<uint32_t> in;
    for (uint32_t v = 0; v < 256; v += 17)
        in.push_back(Grey(v, 255 - v));
    const struct {
        const char* what;
        uint8_t number;
        std::map<uint32_t, int32_t> settings;
        int alerts;
    } cases[] = {
        {"posterize", kPosterize, {}, 1},
        {"multitone", kMultiTone, {}, 0},
        {"multitone, Channels Red", kMultiTone, {{10008, 1}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(Render(c.number, c.settings, {}, in), in);
        const int count = CountAllocations([&] { Render(c.number, c.settings, {}, in); });
        ASSERT_GE(count, 3);  // the chooser's two rows and at least one of the render's own
        const int before = host.outOfMemoryAlerts;
        for (int failing = 0; failing < count; ++failing) {
            FailingAllocation fail(failing);
            EXPECT_EQ(Render(c.number, c.settings, {}, in), in) << failing;
        }
        EXPECT_EQ(c.alerts, host.outOfMemoryAlerts - before);
    }
}
