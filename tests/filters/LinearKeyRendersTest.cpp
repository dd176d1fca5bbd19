// The three linear key filters' renders with recording stand-ins for their key routine and the
// matte softener: what each routine is handed, the order of key, post blur and finishing steps,
// and which options invert or fill with the gel colour.
#include "filters/keys/KeyRenderCalls.h"
#include "tests/filters/FilterTestSupport.h"
#include "tests/support/AllocationFailure.h"

#include <limits>
#include <map>
#include <string>

namespace {

enum : uint8_t { kLinearColorKey = 28, kLinearLumaKey = 29, kTwoWayKey = 30 };

const uint32_t kKeyedAlpha = 10;  // what the recording routine gives every pixel

struct Call {
    std::string what;  // "color", "luma", "twoway" or "matte"
    float left = 0, top = 0, right = 0, bottom = 0;
    uint8_t region = 0, transparent = 0, output = 0, match = 0, keyType = 0, keyFrom = 0;
    float a = 0, b = 0, c = 0;  // the routine's first three numbers
    uint32_t key = 0, keep = 0;
    int32_t radiusH = 0, radiusV = 0;
    uint32_t alphaSeen = 0;  // the first pixel's alpha when called
};
std::vector<Call> gCalls;

void Keyed(PixWorld* source, PixWorld* destination)
{
    for (int y = 0; y < destination->Height(); ++y)
        for (int x = 0; x < destination->Width(); ++x)
            destination->PixelRow(y)[x] = (source->PixelRow(y)[x] & 0xFFFFFF) | kKeyedAlpha << 24;
}

bool Color(Host*, PixWorld* s, PixWorld* d, float similarity, float red, float green, float blue, float softness,
           uint32_t key, float left, float top, float right, float bottom, uint8_t region, uint8_t transparent,
           uint8_t output, uint8_t match)
{
    Call c;
    c.what = "color";
    c.a = similarity;
    c.b = red + green + blue;
    c.c = softness;
    c.key = key;
    c.left = left, c.top = top, c.right = right, c.bottom = bottom;
    c.region = region, c.transparent = transparent, c.output = output, c.match = match;
    gCalls.push_back(c);
    Keyed(s, d);
    return true;
}

bool Luma(Host*, PixWorld* s, PixWorld* d, float threshold, float similarity, float softness, uint8_t keyType,
          uint8_t keyFrom, float left, float top, float right, float bottom, uint8_t region, uint8_t transparent)
{
    Call c;
    c.what = "luma";
    c.a = threshold, c.b = similarity, c.c = softness;
    c.keyType = keyType, c.keyFrom = keyFrom;
    c.left = left, c.top = top, c.right = right, c.bottom = bottom;
    c.region = region, c.transparent = transparent;
    gCalls.push_back(c);
    Keyed(s, d);
    return true;
}

bool TwoWay(Host*, PixWorld* s, PixWorld* d, float similarity, float keepSimilarity, float softness, uint32_t key,
            uint32_t keep, float left, float top, float right, float bottom, uint8_t region, uint8_t transparent)
{
    Call c;
    c.what = "twoway";
    c.a = similarity, c.b = keepSimilarity, c.c = softness;
    c.key = key, c.keep = keep;
    c.left = left, c.top = top, c.right = right, c.bottom = bottom;
    c.region = region, c.transparent = transparent;
    gCalls.push_back(c);
    Keyed(s, d);
    return true;
}

void Matte(PixWorld& world, int32_t h, int32_t v, bool)
{
    Call c;
    c.what = "matte";
    c.radiusH = h, c.radiusV = v;
    c.alphaSeen = world.PixelRow(0)[0] >> 24;
    gCalls.push_back(c);
}

const KeyRenderCalls kRecording = {Matte, Luma, Color, TwoWay};

}  // namespace

class LinearKeyRendersTest : public FilterFixture {
protected:
    LinearKeyRendersTest() { SetKeyRenderCallsForTest(&kRecording); }
    ~LinearKeyRendersTest() override { SetKeyRenderCallsForTest(nullptr); }

    // Renders a fresh filter of the number over a width x 2 frame of one colour.
    void Render(uint8_t number, const std::map<uint32_t, int32_t>& settings, const std::map<int32_t, float>& params,
                int width = 8, const std::map<int32_t, uint32_t>& colours = {})
    {
        gCalls.clear();
        FilterTrack* track = AddFilter(number);
        for (const auto& s : settings)
            track->GetFilter()->GetParams().Insert(s.first, s.second);
        for (const auto& p : params)
            SetParam(track, p.first, p.second);
        for (const auto& c : colours)
            SetColourParam(track, c.first, c.second);
        SetFrame(width, 2, std::vector<uint32_t>(size_t(width) * 2, Px(1, 2, 3, 99)));
        track->GetFilter()->Render();
        List().RemoveTrack(1);
    }
};

TEST_F(LinearKeyRendersTest, DefaultRegionIsTheWholeFrameAndOptionsReachTheRoutine)
{
    Render(kLinearColorKey, {}, {{177, 40}, {178, 5}, {174, 10}}, 8, {{59, Px(9, 8, 7)}});
    ASSERT_EQ(gCalls.size(), 1u);
    const Call& c = gCalls[0];
    EXPECT_EQ(c.what, "color");
    EXPECT_EQ(c.left, 0);
    EXPECT_EQ(c.top, 0);
    EXPECT_EQ(c.right, 8);
    EXPECT_EQ(c.bottom, 2);
    EXPECT_EQ(c.region, 0);
    EXPECT_EQ(c.transparent, 1) << "Elsewhere 0 is Transparent";
    EXPECT_EQ(c.output, 0);
    EXPECT_EQ(c.a, 40);
    EXPECT_EQ(c.b, 10);
    EXPECT_EQ(c.c, 5);
    EXPECT_EQ(c.key & 0xFFFFFF, Px(9, 8, 7) & 0xFFFFFF);
    EXPECT_EQ(At(3, 1), Px(1, 2, 3, kKeyedAlpha)) << "no finishing step";

    // Left 0.25, Right 0.25 count in from their edges; Region and Elsewhere from their options.
    Render(kLinearLumaKey, {{10003, 2}, {10004, 1}, {10001, 3}}, {{180, 0.25f}, {182, 0.25f}, {181, 0.5f}, {185, 99}});
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].what, "luma");
    EXPECT_EQ(gCalls[0].left, 2);
    EXPECT_EQ(gCalls[0].right, 6);
    EXPECT_EQ(gCalls[0].top, 1);
    EXPECT_EQ(gCalls[0].bottom, 2);
    EXPECT_EQ(gCalls[0].region, 2);
    EXPECT_EQ(gCalls[0].transparent, 0);
    EXPECT_EQ(gCalls[0].keyType, 1) << "a new Linear Luma Key is Darker";
    EXPECT_EQ(gCalls[0].keyFrom, 3);
    EXPECT_EQ(gCalls[0].a, 99);

    Render(kTwoWayKey, {{10005, 1}, {10004, 0}}, {{187, 30}}, 8, {{186, Px(4, 5, 6)}});
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].what, "twoway");
    EXPECT_EQ(gCalls[0].transparent, 0) << "Two Way reads Elsewhere from 10005";
    EXPECT_EQ(gCalls[0].b, 30);
    EXPECT_EQ(gCalls[0].keep & 0xFFFFFF, Px(4, 5, 6) & 0xFFFFFF);
}

// The region's insets from a damaged block reach the key routine held to the frame (0 to 1 of
// it), so that the oval's set-up never works on edges out in the int32 range.
TEST_F(LinearKeyRendersTest, RegionInsetsOutsideTheFrameAreHeldToIt)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float left, top, right, bottom;
        float l, t, r, b;  // pixels of the 8 x 2 frame
    } cases[] = {
        {-1e30f, -5.0f, -1e30f, -3.0f, 0, 0, 8, 2},
        {1e30f, 7.0f, 0.5f, 2.0f, 8, 2, 4, 0},
        {nan, nan, nan, nan, 0, 0, 8, 2},
        {0.25f, 0.5f, 0.25f, 0.0f, 2, 1, 6, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " " << c.top << " " << c.right << " " << c.bottom);
        Render(kLinearLumaKey, {{10003, 2}}, {{180, c.left}, {181, c.top}, {182, c.right}, {183, c.bottom}});
        ASSERT_EQ(gCalls.size(), 1u);
        EXPECT_EQ(gCalls[0].left, c.l);
        EXPECT_EQ(gCalls[0].top, c.t);
        EXPECT_EQ(gCalls[0].right, c.r);
        EXPECT_EQ(gCalls[0].bottom, c.b);
    }
}

TEST_F(LinearKeyRendersTest, PostBlurThenInvertThenGel)
{
    // Post Blur 10 at 720 columns: radius 360 both ways, after the key; Invert after the blur.
    Render(kLinearColorKey, {{10000, 1}}, {{179, 10}}, 720);
    ASSERT_EQ(gCalls.size(), 2u);
    EXPECT_EQ(gCalls[0].what, "color");
    EXPECT_EQ(gCalls[0].output, 1);
    EXPECT_EQ(gCalls[1].what, "matte");
    EXPECT_EQ(gCalls[1].radiusH, 360);
    EXPECT_EQ(gCalls[1].radiusV, 360);
    EXPECT_EQ(gCalls[1].alphaSeen, kKeyedAlpha);
    EXPECT_EQ(At(0) >> 24, 255 - kKeyedAlpha);

    const uint32_t gel = Px(200, 100, 50, 7);
    const struct {
        const char* what;
        uint8_t number;
        std::map<uint32_t, int32_t> settings;
        uint8_t output;         // handed to the color key routine
        uint32_t pixel;         // afterwards
    } cases[] = {
        {"Keep Color does not invert", kLinearColorKey, {{10000, 1}, {10002, 1}}, 6, Px(1, 2, 3, kKeyedAlpha)},
        {"Output 2 fills with the gel", kLinearColorKey, {{10002, 2}}, 4, Px(200, 100, 50, kKeyedAlpha)},
        {"Output 2 and Invert", kLinearColorKey, {{10002, 2}, {10000, 1}}, 5, Px(200, 100, 50, 255 - kKeyedAlpha)},
        {"Luma gel flag", kLinearLumaKey, {{10005, 1}}, 0, Px(200, 100, 50, kKeyedAlpha)},
        {"Luma Invert", kLinearLumaKey, {{10000, 1}}, 0, Px(1, 2, 3, 255 - kKeyedAlpha)},
        {"Two Way inverts by 10001", kTwoWayKey, {{10001, 1}}, 0, Px(1, 2, 3, 255 - kKeyedAlpha)},
        {"Two Way never fills with the gel", kTwoWayKey, {{10005, 1}, {10000, 1}, {10002, 2}}, 0,
         Px(1, 2, 3, kKeyedAlpha)},
    };
    for (const auto& c : cases) {
        Render(c.number, c.settings, {}, 8, {{184, gel}});
        ASSERT_EQ(gCalls.size(), 1u) << c.what;
        if (c.number == kLinearColorKey) {
            EXPECT_EQ(gCalls[0].output, c.output) << c.what;
        }
        EXPECT_EQ(At(5, 1), c.pixel) << c.what;
    }
}

TEST_F(LinearKeyRendersTest, AKeyThatCannotRunLeavesTheFrameAsItWas)
{
    // The real routines. A Two Way key without either of its tables, or any key without its row
    // groups, keys nothing; the post blur and the inversion after it must not change the frame
    // either. One alert says why.
    SetKeyRenderCallsForTest(nullptr);
    struct Case {
        uint8_t number;
        std::map<uint32_t, int32_t> settings;  // each inverts
    };
    const Case cases[] = {{kTwoWayKey, {{10001, 1}}}, {kLinearColorKey, {{10000, 1}}}, {kLinearLumaKey, {{10000, 1}}}};
    for (const Case& c : cases) {
        const std::map<int32_t, float> blur = {{179, 10}};
        const int keying = CountAllocations([&] { Render(c.number, c.settings, {}); });
        ASSERT_GE(keying, c.number == kTwoWayKey ? 3 : 1) << int(c.number);
        for (int i = 0; i < keying; ++i) {
            const int alerts = host.outOfMemoryAlerts;
            {
                FailingAllocation fail(i);
                Render(c.number, c.settings, blur);
            }
            EXPECT_EQ(host.outOfMemoryAlerts - alerts, 1) << int(c.number) << ", allocation " << i;
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 8; ++x)
                    ASSERT_EQ(At(x, y), Px(1, 2, 3, 99)) << int(c.number) << ", allocation " << i;
        }
    }
}
