#include "shapes/DVE.h"

#include "engine/IdRegistry.h"
#include "engine/KeyFrame.h"
#include "hosts/EngineServices.h"
#include "imaging/FeatherRectAlpha.h"
#include "imaging/FilterMatteEdge.h"
#include "imaging/GrowShrinkAlpha.h"
#include "imaging/MPComposite.h"
#include "imaging/PixWorld.h"
#include "imaging/WorkCost.h"
#include "shapes/FixedLineDrawer.h"
#include "shapes/Matrix4.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <set>
#include <vector>

namespace {

const uint32_t kClear = 0x00000000u;
const uint32_t kRed = 0xFFFF0000u;
const uint32_t kBlue = 0xFF0000FFu;
const uint32_t kBlack = 0xFF000000u;
const uint32_t kWhite = 0xFFFFFFFFu;

struct Image {
    Image(int16_t width, int16_t height, uint32_t value) : bounds{0, 0, height, width}, world(&bounds)
    {
        Fill(value);
    }
    void Fill(uint32_t value) { world.FillRect(bounds, value); }
    uint32_t& At(int y, int x) { return world.PixelRow(y)[x]; }
    Rect bounds;
    PixWorld world;
};

// A 64 x 48 frame (frame pixels = image pixels), every parameter at its default, and a target of
// the frame's size, transparent.
class DVETest : public testing::Test {
protected:
    DVETest() : frame(&host), target(64, 48, kClear)
    {
        InstallEngineServices();
        host.SetFrameSize(64, 48);
        host.GetFrameWorld()->SetBounds(Rect{0, 0, 48, 64});
        for (int32_t id = 1; id <= 57; ++id)
            frame.PutValue(id, frame.GetDefaultBits(id));
    }

    // The shape's transform at the current values, as the flat card builds it.
    Matrix4 Transform()
    {
        Matrix4 m(&host);
        m.SetFromParams(frame, false);
        return m;
    }

    DVE Renderer() { return DVE(&host, &frame, Transform(), &registry, target.world); }

    TestHost host;
    KeyFrame frame;
    IdRegistry registry;
    Image target;
};

// The quad's corners, for messages.
::testing::AssertionResult QuadIs(const FloatPoint* q, std::initializer_list<FloatPoint> expected)
{
    int i = 0;
    for (const FloatPoint& e : expected) {
        if (q[i].v != e.v || q[i].h != e.h)
            return ::testing::AssertionFailure() << "corner " << i << " is {" << q[i].v << ", " << q[i].h
                                                 << "}, expected {" << e.v << ", " << e.h << "}";
        ++i;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST_F(DVETest, FaceAtRestIsCopiedUnchanged)
{
    // Partly transparent pixels show whether the face was copied or composited.
    Image source(64, 48, 0xFF336699u);
    source.At(5, 7) = 0x00123456u;
    source.At(40, 60) = 0x80ABCDEFu;
    target.Fill(0xFF0A0B0Cu);
    DVE dve = Renderer();
    EXPECT_TRUE(dve.Draw(source.world, false, 0, nullptr));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(target.At(y, x), source.At(y, x)) << "row " << y << " column " << x;
}

TEST_F(DVETest, OpacityJustBelowFullCompositesInsteadOfCopying)
{
    // 99.9 x 2.555 = 255.2: full alpha, but the composite keeps what a transparent pixel covers.
    Image source(64, 48, 0xFF336699u);
    source.At(5, 7) = 0x00123456u;
    target.Fill(0xFF0A0B0Cu);
    frame.PutFloatValue(DVE::kParamOpacity, 99.9f);
    DVE dve = Renderer();
    dve.Draw(source.world, false, 0, nullptr);
    EXPECT_EQ(target.At(5, 7), 0xFF0A0B0Cu);
    EXPECT_EQ(target.At(6, 7), 0xFF336699u);
}

namespace {

std::mutex gBandThreadsLock;
std::set<DWORD> gBandThreads;
bool gHoldFirstBand = false;  // only where there is a pool to wait for

void RecordBandThread(const MPComposite&)
{
    bool first;
    {
        std::lock_guard<std::mutex> hold(gBandThreadsLock);
        first = gHoldFirstBand && gBandThreads.empty();
        gBandThreads.insert(GetCurrentThreadId());
    }
    // Bands are taken as threads come: the first band is held (for a bounded time) until another
    // thread has taken one, so that a pool woken late still shows in the count.
    const DWORD start = GetTickCount();
    while (first && GetTickCount() - start < 2000) {
        {
            std::lock_guard<std::mutex> hold(gBandThreadsLock);
            if (gBandThreads.size() > 1)
                break;
        }
        Sleep(1);
    }
}

// Alphas 0, 255 and in between, so every branch of the over blend is used.
uint32_t FaceAt(int y, int x)
{
    const uint32_t a = (x % 5 == 0) ? 0u : (x % 5 == 1) ? 255u : uint32_t((x * 31 + y * 17) & 0xFF);
    return a << 24 | uint32_t((y * 9) & 0xFF) << 16 | uint32_t((x * 5) & 0xFF) << 8 | uint32_t((x ^ y) & 0xFF);
}

uint32_t BackdropAt(int y, int x)
{
    const uint32_t a = (y % 4 == 0) ? 0u : (y % 4 == 1) ? 255u : uint32_t((y * 13 + x) & 0xFF);
    return a << 24 | uint32_t((x * 3) & 0xFF) << 16 | uint32_t((y * 7) & 0xFF) << 8 | uint32_t((x + y) & 0xFF);
}

struct LitFaceCase {
    const char* name;
    float opacity;
    float crop;  // of every side
    bool masked;
};

// A lit face at rest drawn over a patterned target by a host of `processors`, the pool on.
std::vector<uint32_t> DrawLitFaceAtRest(int processors, const LitFaceCase& c, std::set<DWORD>* bandThreads)
{
    InstallEngineServices();
    TestHost host(processors);
    host.SetMultiprocessing(processors > 1);
    host.SetFrameSize(64, 48);
    host.GetFrameWorld()->SetBounds(Rect{0, 0, 48, 64});
    KeyFrame values(&host);
    for (int32_t id = 1; id <= 57; ++id)
        values.PutValue(id, values.GetDefaultBits(id));
    values.PutFloatValue(DVE::kParamAmbient, 20.0f);
    values.PutFloatValue(DVE::kParamDiffuse, 100.0f);
    values.PutFloatValue(DVE::kParamSpecular, 50.0f);
    values.PutFloatValue(DVE::kParamOpacity, c.opacity);
    for (int32_t side : {DVE::kParamCropLeft, DVE::kParamCropTop, DVE::kParamCropRight, DVE::kParamCropBottom})
        values.PutFloatValue(side, c.crop);
    Image source(64, 48, 0), target(64, 48, 0), mask(64, 48, 0);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            source.At(y, x) = FaceAt(y, x);
            target.At(y, x) = BackdropAt(y, x);
            mask.At(y, x) = uint32_t((x * 11 + y * 5) & 0xFF) << 24;
        }
    Matrix4 transform(&host);
    transform.SetFromParams(values, false);
    IdRegistry registry;
    {
        std::lock_guard<std::mutex> hold(gBandThreadsLock);
        gBandThreads.clear();
    }
    gHoldFirstBand = processors > 1;
    MPComposite::SetRunObserverForTest(RecordBandThread);
    DVE dve(&host, &values, transform, &registry, target.world);
    dve.Draw(source.world, false, 0, c.masked ? &mask.world : nullptr);
    MPComposite::SetRunObserverForTest(nullptr);
    {
        std::lock_guard<std::mutex> hold(gBandThreadsLock);
        *bandThreads = gBandThreads;
    }
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            pixels.push_back(target.At(y, x));
    return pixels;
}

}  // namespace

// The lit face at rest is composited in bands on the host's pool: every pixel as on one thread,
// where the whole face is one composite.
TEST(DVEOnThePool, ALitFaceAtRestGivesTheSamePixelsAsOnOneThread)
{
    const LitFaceCase cases[] = {
        {"full opacity", 100.0f, 0.0f, false},
        {"part opacity", 60.0f, 0.0f, false},
        {"cropped by whole pixels", 100.0f, 0.25f, false},
        {"through a mask", 80.0f, 0.125f, true},
    };
    for (const LitFaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<DWORD> oneThread, pooled;
        const std::vector<uint32_t> single = DrawLitFaceAtRest(1, c, &oneThread);
        // Whatever earlier pooled work taught the costs, the bands go to the pool here.
        SetPoolGateForTest(kPoolGateAlwaysPool);
        const std::vector<uint32_t> pool = DrawLitFaceAtRest(4, c, &pooled);
        SetPoolGateForTest(kPoolGateAlwaysPool);  // the suite's default
        EXPECT_EQ(oneThread.size(), 1u);
        EXPECT_GT(pooled.size(), 1u) << "the bands ran on one thread";
        ASSERT_EQ(single.size(), pool.size());
        for (size_t i = 0; i < single.size(); ++i)
            ASSERT_EQ(single[i], pool[i]) << "row " << i / 64 << " column " << i % 64;
        // The light and the face reached the target.
        EXPECT_NE(single[24 * 64 + 33], BackdropAt(24, 33));
    }
}

TEST_F(DVETest, HardBorderFillsTheGrownQuadInTheBorderColour)
{
    // A 32 x 24 face centred in 64 x 48 lies at rows 12..35, columns 16..47; a 4-pixel border grows
    // it to rows 8..39, columns 12..51. Border alpha = trunc(opacity x border opacity x 0.0255).
    const struct {
        float opacity, borderOpacity;
        uint32_t alpha;
    } cases[] = {{100, 100, 255}, {100, 50, 127}, {40, 50, 51}};
    Image source(32, 24, kBlue);
    for (const auto& c : cases) {
        target.Fill(kClear);
        frame.PutFloatValue(DVE::kParamOpacity, c.opacity);
        frame.PutFloatValue(DVE::kParamBorderOpacity, c.borderOpacity);
        frame.PutFloatValue(DVE::kParamBorderWidth, 4.0f);
        frame.PutFloatValue(DVE::kParamBorderSoftness, 0.0f);
        frame.PutValue(DVE::kParamBorderColor, 0x00FF0000u);
        DVE dve = Renderer();
        dve.DrawSoftEdged(source.world, nullptr);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const bool inside = y >= 8 && y < 40 && x >= 12 && x < 52;
                ASSERT_EQ(target.At(y, x), inside ? (c.alpha << 24 | 0xFF0000u) : kClear)
                    << c.borderOpacity << ": row " << y << " column " << x;
            }
    }
    // The whole face: border, then the face over it.
    target.Fill(kClear);
    frame.PutFloatValue(DVE::kParamOpacity, 100.0f);
    frame.PutFloatValue(DVE::kParamBorderOpacity, 100.0f);
    DVE dve = Renderer();
    dve.Draw(source.world, false, 0, nullptr);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            uint32_t expected = kClear;
            if (y >= 8 && y < 40 && x >= 12 && x < 52)
                expected = kRed;
            if (y >= 12 && y < 36 && x >= 16 && x < 48)
                expected = kBlue;
            ASSERT_EQ(target.At(y, x), expected) << "row " << y << " column " << x;
        }
}

TEST_F(DVETest, SeeThroughBorderFollowsTheImagesAlphaGrownByTheWidth)
{
    // An opaque 8 x 8 square in a transparent 32 x 24 face: at rows 20..27, columns 28..35 of the
    // target. Width 5 at Scale 100 grows the matte by 100 x 5 x 0.002 = 1 pixel all round.
    Image source(32, 24, kClear);
    source.world.FillRect(Rect{8, 12, 16, 20}, kBlue);
    frame.PutFloatValue(DVE::kParamBorderWidth, 5.0f);
    frame.PutFloatValue(DVE::kParamBorderSoftness, 0.0f);
    frame.PutValue(DVE::kParamBorderColor, 0x00FF0000u);
    DVE dve = Renderer();
    dve.Draw(source.world, true, 0, nullptr);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            uint32_t expected = kClear;
            if (y >= 19 && y < 29 && x >= 27 && x < 37)
                expected = kRed;
            if (y >= 20 && y < 28 && x >= 28 && x < 36)
                expected = kBlue;
            ASSERT_EQ(target.At(y, x), expected) << "row " << y << " column " << x;
        }
}

// A soft border fades the face's own alpha toward its cropped edges and paints that alpha, scaled
// to the grown quad, in the border colour. Here the scale is exactly 1 so every border pixel is
// one pixel of the faded face: a 16 x 16 face centred in 64 x 48 lies at rows 16..32, columns
// 24..40; an 8-pixel border grows that to rows 8..40, columns 16..48; Scale 50 % about the frame
// centre (32, 24) brings the grown quad back to rows 16..32, columns 24..40, and the face itself to
// rows 20..28, columns 28..36. The fade: r = Softness x Scale x 1 / (16 x 25) = 2 x 50 / 400 =
// 0.25 of the face's height on every side, 4 pixels: with square corners (setting 10000 = 1) the
// ramp reads 0, 63, 127, 191 from the left edge in and 63, 127, 191 from the right edge in.
TEST_F(DVETest, SoftBorderPaintsTheFacesFadedAlphaInTheGrownQuad)
{
    Image source(16, 16, kBlue);
    frame.PutFloatValue(1, 50.0f);
    frame.PutFloatValue(2, 50.0f);
    frame.PutFloatValue(DVE::kParamBorderWidth, 8.0f);
    frame.PutFloatValue(DVE::kParamBorderSoftness, 2.0f);
    frame.PutValue(DVE::kParamBorderColor, 0x00FF0000u);
    registry.Insert(DVE::kSettingBorderRamp, 1);
    // The soft crop the border asks for, on a copy: the whole face, square corners, widths 0.25.
    Image faded(16, 16, kBlue);
    CompositeThroughMask(faded.world, &host, Rect{0, 0, 16, 16}, 1, false, false, 0.25f, 0.25f, 0.25f, 0.25f);
    const uint32_t middleRow[8] = {0, 63, 127, 191, 255, 191, 127, 63};  // columns 0..3, 12..15
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(middleRow[i], faded.At(8, i < 4 ? i : i + 8) >> 24) << i;

    DVE dve = Renderer();
    dve.Draw(source.world, false, 0, nullptr);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            uint32_t expected = kClear;
            if (y >= 20 && y < 28 && x >= 28 && x < 36) {
                if (y == 24 && x == 32)
                    expected = kBlue;  // the face's middle, over the border
                else
                    continue;          // the face's faded edges, sampled two pixels to one
            } else if (y >= 16 && y < 32 && x >= 24 && x < 40) {
                const uint32_t alpha = faded.At(y - 16, x - 24) >> 24;
                if (alpha != 0)
                    expected = alpha << 24 | 0xFF0000u;
            }
            ASSERT_EQ(target.At(y, x), expected) << "row " << y << " column " << x;
        }
    // The face was faded in place.
    EXPECT_EQ(0u, source.At(8, 0) >> 24);
    EXPECT_EQ(63u, source.At(8, 1) >> 24);
    EXPECT_EQ(255u, source.At(8, 8) >> 24);
}

// A see-through border with softness grows a copy of the face's alpha by the width and softens
// its edge: w = trunc(100 x 5 x 1 x 0.002 x 65536) = 65536 (one pixel), radius = trunc(65536 x
// 2) >> 8 = 512 (two pixels in 24.8). The face, 32 x 24 at rows 12..36 and columns 16..48, maps
// one pixel to one, so each border pixel is that softened alpha in the border colour, under the
// face's opaque 8 x 8 square at rows 20..28, columns 28..36; the face itself is not changed.
TEST_F(DVETest, SeeThroughBorderWithSoftnessSoftensTheGrownAlpha)
{
    Image source(32, 24, kClear);
    source.world.FillRect(Rect{8, 12, 16, 20}, kBlue);
    frame.PutFloatValue(DVE::kParamBorderWidth, 5.0f);
    frame.PutFloatValue(DVE::kParamBorderSoftness, 2.0f);
    frame.PutValue(DVE::kParamBorderColor, 0x00FF0000u);
    Image softened(32, 24, kClear);
    softened.world.FillRect(Rect{8, 12, 16, 20}, kBlue);
    GrowShrinkAlpha(softened.world, &host, 65536, Rect{0, 0, 24, 32});
    FilterMatteEdge(softened.world, 512, 512, false);
    // The grown square spans rows 7..16, columns 11..20; a 2-pixel radius reaches two pixels out.
    EXPECT_EQ(255u, softened.At(12, 16) >> 24);
    EXPECT_GT(softened.At(12, 21) >> 24, 0u);
    EXPECT_LT(softened.At(12, 21) >> 24, 255u);
    EXPECT_EQ(0u, softened.At(12, 24) >> 24);

    DVE dve = Renderer();
    dve.Draw(source.world, true, 0, nullptr);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            uint32_t expected = kClear;
            if (y >= 20 && y < 28 && x >= 28 && x < 36) {
                expected = kBlue;
            } else if (y >= 12 && y < 36 && x >= 16 && x < 48) {
                const uint32_t alpha = softened.At(y - 12, x - 16) >> 24;
                if (alpha != 0)
                    expected = alpha << 24 | 0xFF0000u;
            }
            ASSERT_EQ(target.At(y, x), expected) << "row " << y << " column " << x;
        }
    EXPECT_EQ(kClear, source.At(12, 21));
}

TEST_F(DVETest, NoBorderWithoutWidthOrOpacity)
{
    Image source(32, 24, kBlue);
    for (auto set : {std::function<void()>([&] { frame.PutFloatValue(DVE::kParamBorderWidth, 0.0f); }),
                     std::function<void()>([&] {
                         frame.PutFloatValue(DVE::kParamBorderWidth, 4.0f);
                         frame.PutFloatValue(DVE::kParamBorderOpacity, 0.0f);
                     })}) {
        target.Fill(kClear);
        set();
        frame.PutValue(DVE::kParamBorderColor, 0x00FF0000u);
        DVE dve = Renderer();
        dve.Draw(source.world, false, 0, nullptr);
        EXPECT_EQ(target.At(10, 14), kClear);
        EXPECT_EQ(target.At(12, 16), kBlue);
    }
}

TEST_F(DVETest, ShadowAtDistanceTenAndAngleZeroLiesTenPixelsRight)
{
    Image source(32, 24, kBlue);
    frame.PutFloatValue(DVE::kParamShadowDistance, 10.0f);
    frame.PutFloatValue(DVE::kParamShadowAngle, 0.0f);
    frame.PutFloatValue(DVE::kParamShadowIntensity, 100.0f);
    frame.PutFloatValue(DVE::kParamShadowSoftness, 0.0f);
    DVE dve = Renderer();
    dve.Draw(source.world, false, 0, nullptr);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            uint32_t expected = kClear;
            if (y >= 12 && y < 36 && x >= 26 && x < 58)
                expected = kBlack;
            if (y >= 12 && y < 36 && x >= 16 && x < 48)
                expected = kBlue;
            ASSERT_EQ(target.At(y, x), expected) << "row " << y << " column " << x;
        }
}

TEST_F(DVETest, ShadowNeedsIntensityAndDistance)
{
    const struct {
        float intensity, distance, softness;
        bool shadow;
    } cases[] = {{60, 10, 10, true}, {60, 0, 10, false}, {60, 0, 0, false}, {0, 10, 10, false}};
    for (const auto& c : cases) {
        frame.PutFloatValue(DVE::kParamShadowIntensity, c.intensity);
        frame.PutFloatValue(DVE::kParamShadowDistance, c.distance);
        frame.PutFloatValue(DVE::kParamShadowSoftness, c.softness);
        DVE dve = Renderer();
        EXPECT_EQ(dve.HasShadow(), c.shadow) << c.intensity << " " << c.distance;
    }
}

TEST_F(DVETest, ShadowOffsetFollowsAngleAndFields)
{
    const struct {
        float angle;
        bool fields;
        float dv, dh;
    } cases[] = {{0, false, 0, 10}, {90, false, 10, 0}, {90, true, 5, 0}, {180, false, 0, -10}};
    for (const auto& c : cases) {
        host.fieldRendering = c.fields;
        frame.PutFloatValue(DVE::kParamShadowDistance, 10.0f);
        frame.PutFloatValue(DVE::kParamShadowAngle, c.angle);
        DVE dve = Renderer();
        FloatPoint p[2] = {{3.0f, 4.0f}, {-1.0f, 0.0f}};
        dve.OffsetByShadow(p, 2);
        EXPECT_NEAR(p[0].v, 3.0f + c.dv, 1e-5f) << c.angle;
        EXPECT_NEAR(p[0].h, 4.0f + c.dh, 1e-5f) << c.angle;
        EXPECT_NEAR(p[1].v, -1.0f + c.dv, 1e-5f) << c.angle;
        EXPECT_NEAR(p[1].h, 0.0f + c.dh, 1e-5f) << c.angle;
    }
}

TEST_F(DVETest, ShadowOffsetScalesWithTheFrameImage)
{
    // A 128-wide frame image for a 64-pixel frame: offsets double.
    host.GetFrameWorld()->SetBounds(Rect{0, 0, 96, 128});
    frame.PutFloatValue(DVE::kParamShadowDistance, 10.0f);
    frame.PutFloatValue(DVE::kParamShadowAngle, 0.0f);
    DVE dve = Renderer();
    FloatPoint p = {0.0f, 0.0f};
    dve.OffsetByShadow(&p, 1);
    EXPECT_FLOAT_EQ(p.h, 20.0f);
}

TEST_F(DVETest, CropCutsRectangleAndCornerQuad)
{
    DVE dve = Renderer();
    Rect out;
    dve.CropRect(out, Rect{10, 20, 110, 420});
    EXPECT_EQ(out.top, 10);
    EXPECT_EQ(out.left, 20);
    EXPECT_EQ(out.bottom, 110);
    EXPECT_EQ(out.right, 420);

    frame.PutFloatValue(DVE::kParamCropLeft, 0.25f);
    frame.PutFloatValue(DVE::kParamCropRight, 0.25f);
    frame.PutFloatValue(DVE::kParamCropTop, 0.1f);
    frame.PutFloatValue(DVE::kParamCropBottom, 0.3f);
    DVE cropped = Renderer();
    cropped.CropRect(out, Rect{10, 20, 110, 420});
    // W 400, H 100: left + 100, right - 100, top + 10, bottom - 30.
    EXPECT_EQ(out.left, 120);
    EXPECT_EQ(out.right, 320);
    EXPECT_EQ(out.top, 20);
    EXPECT_EQ(out.bottom, 80);

    // A 40 x 20 image centred in 64 x 48: x 12..52, y 14..34, then the middle half across.
    FloatQuad q;
    cropped.ComputeCornerQuad(q, Rect{0, 0, 48, 64}, Rect{0, 0, 20, 40});
    EXPECT_TRUE(QuadIs(q, {{16, 22}, {16, 42}, {28, 42}, {28, 22}}));
}

TEST_F(DVETest, FieldRenderingDoublesCornerQuadHeights)
{
    host.fieldRendering = true;
    DVE dve = Renderer();
    FloatQuad q;
    dve.ComputeCornerQuad(q, Rect{0, 0, 24, 64}, Rect{0, 0, 12, 32});
    EXPECT_TRUE(QuadIs(q, {{12, 16}, {12, 48}, {36, 48}, {36, 16}}));
}

TEST_F(DVETest, SourceQuadIsCroppedAndTurnedByOrientation)
{
    frame.PutFloatValue(DVE::kParamCropLeft, 0.25f);
    DVE dve = Renderer();
    // Rectangle (0, 0) - (20, 40), Left 0.25: corners a = (0, 10), b = (0, 40), c = (20, 40), d = (20, 10).
    const FloatPoint a = {0, 10}, b = {0, 40}, c = {20, 40}, d = {20, 10};
    const struct {
        uint8_t orientation;
        FloatPoint p[4];
    } cases[] = {
        {0, {a, b, c, d}}, {1, {b, a, d, c}}, {2, {d, c, b, a}}, {3, {c, d, a, b}},
        {4, {d, a, b, c}}, {5, {b, c, d, a}}, {6, {a, b, c, d}}, {255, {a, b, c, d}},
    };
    for (const auto& e : cases) {
        FloatQuad q;
        dve.GetCroppedSourceQuad(Rect{0, 0, 20, 40}, q, e.orientation);
        EXPECT_TRUE(QuadIs(q, {e.p[0], e.p[1], e.p[2], e.p[3]})) << "orientation " << int(e.orientation);
    }
}

TEST_F(DVETest, ResamplingIsNeededUnlessMovedByWholePixelsAtTheSameSize)
{
    const FloatQuad source = {{0, 0}, {0, 32}, {24, 32}, {24, 0}};
    const struct {
        const char* what;
        FloatQuad destination;
        bool needed;
    } cases[] = {
        {"same place", {{0, 0}, {0, 32}, {24, 32}, {24, 0}}, false},
        {"moved by whole pixels", {{12, 16}, {12, 48}, {36, 48}, {36, 16}}, false},
        {"moved by half a pixel", {{12, 16.5f}, {12, 48.5f}, {36, 48.5f}, {36, 16.5f}}, true},
        {"wider", {{0, 0}, {0, 33}, {24, 33}, {24, 0}}, true},
        {"taller", {{0, 0}, {0, 32}, {25, 32}, {25, 0}}, true},
        {"top edge sloped", {{0, 0}, {1, 32}, {24, 32}, {24, 0}}, true},
        {"left edge sloped", {{0, 0}, {0, 32}, {24, 32}, {24, 1}}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DVE::NeedsResampling(c.destination, source), c.needed) << c.what;
    const FloatQuad halfSource = {{0, 0.5f}, {0, 32.5f}, {24, 32.5f}, {24, 0.5f}};
    EXPECT_TRUE(DVE::NeedsResampling(cases[0].destination, halfSource));
}

TEST_F(DVETest, LitUnlessAmbientIsExactlyFullWithoutDiffuseAndSpecular)
{
    const struct {
        float ambient, diffuse, specular;
        bool lit;
    } cases[] = {{100, 0, 0, false}, {99.5f, 0, 0, true}, {100, 1, 0, true}, {100, 0, 1, true}, {0, 0, 0, true}};
    for (const auto& c : cases) {
        frame.PutFloatValue(DVE::kParamAmbient, c.ambient);
        frame.PutFloatValue(DVE::kParamDiffuse, c.diffuse);
        frame.PutFloatValue(DVE::kParamSpecular, c.specular);
        DVE dve = Renderer();
        EXPECT_EQ(dve.IsLit(), c.lit) << c.ambient << " " << c.diffuse << " " << c.specular;
    }
}

TEST_F(DVETest, TransformedUnlessTheQuadIsTheWholeRectangle)
{
    DVE dve = Renderer();
    const FloatQuad whole = {{0, 0}, {0, 64}, {48, 64}, {48, 0}};
    const FloatQuad moved = {{0, 1}, {0, 65}, {48, 65}, {48, 1}};
    EXPECT_FALSE(dve.IsTransformed(Rect{0, 0, 48, 64}, whole));
    EXPECT_TRUE(dve.IsTransformed(Rect{0, 0, 48, 64}, moved));
    EXPECT_TRUE(dve.IsTransformed(Rect{0, 0, 48, 63}, whole));
}

TEST_F(DVETest, SecondCropAndSoftBorderFlags)
{
    DVE plain = Renderer();
    EXPECT_FALSE(plain.HasSecondCrop());
    EXPECT_FALSE(plain.HasSoftBorder());  // width 0 by default
    frame.PutFloatValue(DVE::kParamEdgeBottom, 0.1f);
    frame.PutFloatValue(DVE::kParamBorderWidth, 2.0f);
    DVE edged = Renderer();
    EXPECT_TRUE(edged.HasSecondCrop());
    EXPECT_TRUE(edged.HasSoftBorder());  // opacity 100 and softness 10 by default
    frame.PutFloatValue(DVE::kParamBorderSoftness, 0.0f);
    DVE hard = Renderer();
    EXPECT_FALSE(hard.HasSoftBorder());
}

TEST_F(DVETest, ScaledLengthFollowsWorldWidthAndScale)
{
    // 23 "Softness" 10 at Scale X 50 in a 64-wide world of a 32-pixel frame: 10 x 2 x 0.5.
    host.SetFrameSize(32, 24);
    frame.PutFloatValue(DVE::kParamScaleX, 50.0f);
    DVE dve = Renderer();
    EXPECT_FLOAT_EQ(dve.ScaledLength(DVE::kParamShadowSoftness), 10.0f);
}

TEST_F(DVETest, MirroredFaceTakesTheDistortionPathEvenAtRest)
{
    // Left half red, right half blue; mirrored, the target shows blue on the left.
    Image source(64, 48, kRed);
    source.world.FillRect(Rect{0, 32, 48, 64}, kBlue);
    DVE dve = Renderer();
    dve.Draw(source.world, false, 1, nullptr);
    for (int y : {0, 20, 47})
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(target.At(y, x), x < 32 ? kBlue : kRed) << "row " << y << " column " << x;
}

// A light far off acts as a directional light: every point of the face gets the same diffuse
// term, d = trunc(256 x |N . u|), with N the face's normal and u the direction to the light.
// The 64 x 48 face spins about the vertical axis through the frame centre (32, 24, 0) by an angle
// with cos 0.6 and sin 0.8, which turns its normal (0, 0, 1) to (0.8, 0, 0.6), or (-0.8, 0, 0.6)
// the other way. The light lies 6.4 million pixels from the centre along u = (-0.6, 0, -0.8):
// Light X = 0.5 - 0.6 x 6.4e6 / 64 = -59999.5, Light Y = 0.5, Light Z = 0.8 x 6.4e6 / 64 = 80000.
// Over the face N . (P - L) is N . (centre - L) and |P - L| changes by under 1e-5, so d is the
// same everywhere. With Ambient 0 and Diffuse 100 % (256) the untinted rule gives (c x d) >> 8 for
// each colour byte c of the face as sampled, which the same face drawn unlit shows (the area
// sampler's 8-bit weights may read a grey of 200 as 199 or 201, and alpha 255 as 254, where a
// footprint straddles pixels); alpha is not lit. The face at rest
// takes the compositor, which shades each pixel where it lands.
TEST_F(DVETest, DirectionalLightOnATurnedFaceFollowsItsNormal)
{
    const float spin = 53.1301024f;  // atan2(0.8, 0.6) in degrees
    const struct {
        const char* what;
        float spin;
        uint32_t d;
    } rows[] = {
        {"turned toward the light", spin, 245},  // |0.8 x -0.6 + 0.6 x -0.8| = 0.96: 245.76
        {"at rest", 0.0f, 204},                  // |-0.8| = 0.8: 204.8
        {"turned away", -spin, 0},               // |-0.8 x -0.6 + 0.6 x -0.8| = 0
    };
    Image source(64, 48, 0xFFC8C8C8u);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        frame.PutFloatValue(8, row.spin);
        frame.PutFloatValue(50, -59999.5f);
        frame.PutFloatValue(51, 0.5f);
        frame.PutFloatValue(52, 80000.0f);
        // Unlit first: the colour each pixel samples.
        frame.PutFloatValue(DVE::kParamAmbient, 100.0f);
        frame.PutFloatValue(DVE::kParamDiffuse, 0.0f);
        target.Fill(kClear);
        Renderer().Draw(source.world, false, 0, nullptr);
        std::vector<uint32_t> unlit;
        // The middle of the face: fully covered even when turned (it spans columns 16 to 56).
        for (int y = 18; y < 30; ++y)
            for (int x = 26; x < 38; ++x)
                unlit.push_back(target.At(y, x));

        frame.PutFloatValue(DVE::kParamAmbient, 0.0f);
        frame.PutFloatValue(DVE::kParamDiffuse, 100.0f);
        target.Fill(kClear);
        Renderer().Draw(source.world, false, 0, nullptr);
        size_t i = 0;
        for (int y = 18; y < 30; ++y)
            for (int x = 26; x < 38; ++x, ++i) {
                const uint32_t c = unlit[i] & 255;
                ASSERT_EQ(c * 0x010101u, unlit[i] & 0xFFFFFFu) << std::hex << unlit[i];
                ASSERT_NEAR(200, int(c), 2);
                ASSERT_EQ(target.At(y, x), (unlit[i] & 0xFF000000u) | ((c * row.d) >> 8) * 0x010101u)
                    << "row " << y << " column " << x;
            }
    }
}

TEST_F(DVETest, WireframeDrawsOutlinesAndNoShadow)
{
    host.renderQuality = 0;
    Image source(32, 24, kBlue);
    frame.PutFloatValue(DVE::kParamShadowDistance, 10.0f);
    frame.PutFloatValue(DVE::kParamShadowAngle, 0.0f);
    frame.PutFloatValue(DVE::kParamShadowSoftness, 0.0f);
    DVE dve = Renderer();
    dve.Draw(source.world, false, 0, nullptr);
    // The face's quad (12, 16) - (36, 48) framed in white; inside and the shadow's place untouched.
    EXPECT_EQ(target.At(12, 16), kWhite);
    EXPECT_EQ(target.At(12, 30), kWhite);
    EXPECT_EQ(target.At(36, 48), kWhite);
    EXPECT_EQ(target.At(20, 16), kWhite);
    EXPECT_EQ(target.At(20, 30), kClear);
    EXPECT_EQ(target.At(20, 55), kClear);
}

TEST_F(DVETest, ImageOutsideTheWorldCopiesNothing)
{
    Rect away = {100, 100, 110, 120};
    PixWorld image(&away);
    image.FillRect(image.bounds, kRed);
    DVE dve = Renderer();
    dve.CopyToTarget(image, nullptr);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(target.At(y, x), kClear);
}

TEST_F(DVETest, CopyToTargetCompositesTheOverlap)
{
    Image image(64, 48, 0x80FF0000u);
    target.Fill(kBlack);
    DVE dve = Renderer();
    dve.CopyToTarget(image.world, nullptr);
    // Over opaque black: 0 + (255 x 128 >> 8) = 127.
    EXPECT_EQ(target.At(0, 0), 0xFF7F0000u);
    EXPECT_EQ(target.At(47, 63), 0xFF7F0000u);
}

TEST_F(DVETest, CompositeToTargetPaintsTheImagesShadowAtTheOffset)
{
    // A 10 x 10 opaque square at rows 5..14, columns 5..14, the rest transparent; shadow 10 right.
    Image image(64, 48, kClear);
    image.world.FillRect(Rect{5, 5, 15, 15}, kRed);
    frame.PutFloatValue(DVE::kParamShadowDistance, 10.0f);
    frame.PutFloatValue(DVE::kParamShadowAngle, 0.0f);
    frame.PutFloatValue(DVE::kParamShadowIntensity, 100.0f);
    frame.PutFloatValue(DVE::kParamShadowSoftness, 0.0f);
    DVE dve = Renderer();
    dve.CompositeToTarget(image.world, nullptr);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool shadow = y >= 5 && y < 15 && x >= 15 && x < 25;
            ASSERT_EQ(target.At(y, x), shadow ? kBlack : kClear) << "row " << y << " column " << x;
        }
}

TEST_F(DVETest, RenderedImageGetsItsSoftShadowThenTheImageThroughTheMask)
{
    // A 10 x 10 opaque square at rows 5..14, columns 5..14, rendered apart at the world's size; a
    // mask that lets through rows 0..9 only; a soft shadow 10 pixels to the right.
    Image image(64, 48, kClear);
    image.world.FillRect(Rect{5, 5, 15, 15}, kRed);
    Image mask(64, 48, kClear);
    mask.world.FillRect(Rect{0, 0, 10, 64}, 0xFF000000u);
    frame.PutFloatValue(DVE::kParamShadowDistance, 10.0f);
    frame.PutFloatValue(DVE::kParamShadowAngle, 0.0f);
    frame.PutFloatValue(DVE::kParamShadowIntensity, 100.0f);
    frame.PutFloatValue(DVE::kParamShadowSoftness, 3.0f);
    DVE dve = Renderer();
    DVE::PutRenderedImage(dve, image.world, &mask.world);

    EXPECT_EQ(target.At(7, 7), kRed);    // the image, where the mask lets it through
    EXPECT_EQ(target.At(7, 14), kRed);   // over its own shadow's soft edge
    EXPECT_EQ(target.At(12, 7), kClear); // the mask keeps the image out
    EXPECT_EQ(target.At(12, 20), kClear);  // ... and its shadow
    EXPECT_EQ(target.At(7, 40), kClear);
    // The shadow: black, 10 pixels right of the square, its edge softened.
    const uint32_t inside = target.At(8, 20);
    EXPECT_EQ(inside & 0x00FFFFFFu, 0u);
    EXPECT_GT(inside >> 24, 0u);
    bool soft = false;
    for (int x = 15; x < 40; ++x) {
        const uint32_t a = target.At(8, x) >> 24;
        EXPECT_EQ(target.At(8, x) & 0x00FFFFFFu, 0u) << x;
        soft = soft || (a > 0 && a < 255);
    }
    EXPECT_TRUE(soft);
    EXPECT_EQ(target.At(8, 36) >> 24, 0u);  // nothing beyond the softened edge
}

// ---- Anti-aliased lines ----

namespace {

uint32_t Px(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return a << 24 | r << 16 | g << 8 | b;
}

// The colour's share of a pixel drawn over black with weight w kept of the old pixel.
uint32_t Share(uint32_t alpha, uint32_t w)
{
    return Px(alpha, (40 * (255 - w)) >> 8, (100 * (255 - w)) >> 8, (200 * (255 - w)) >> 8);
}

}  // namespace

TEST(FixedLineDrawer, HorizontalLineBetweenRowsSharesTheColour)
{
    Image image(120, 20, Px(0x80, 0, 0, 0));
    FixedLineDrawer drawer(image.world, Px(0xFF, 40, 100, 200));
    drawer.Draw(FixedLineDrawer::ToFixed(10.5f), 0, FixedLineDrawer::ToFixed(10.5f), 100 << 16);
    // Fraction 0.5: row 10 keeps 127/256 of the old pixel, row 11 keeps 128/256; alpha stays.
    for (int x = 0; x < 120; ++x) {
        const bool drawn = x <= 100;
        EXPECT_EQ(image.At(10, x), drawn ? Share(0x80, 127) : Px(0x80, 0, 0, 0)) << x;
        EXPECT_EQ(image.At(11, x), drawn ? Share(0x80, 128) : Px(0x80, 0, 0, 0)) << x;
        EXPECT_EQ(image.At(9, x), Px(0x80, 0, 0, 0)) << x;
        EXPECT_EQ(image.At(12, x), Px(0x80, 0, 0, 0)) << x;
    }
}

TEST(FixedLineDrawer, TopRowAndLeftColumnAreDrawn)
{
    Image top(40, 30, 0);
    FixedLineDrawer(top.world, Px(0xFF, 40, 100, 200)).Draw(0, 0, 0, 39 << 16);
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(top.At(0, x), Share(0, 0)) << x;
    Image left(40, 30, 0);
    FixedLineDrawer(left.world, Px(0xFF, 40, 100, 200)).Draw(0, 0, 29 << 16, 0);
    for (int y = 0; y < 30; ++y)
        EXPECT_EQ(left.At(y, 0), Share(0, 0)) << y;
}

TEST(FixedLineDrawer, SteepLineThatDescendsWalksTheAntiDiagonal)
{
    // From (0, 20) to (20, 0): walked upward from the lower end so h grows; every step moves one
    // column, so each row's pixel takes the whole colour.
    Image image(30, 30, 0);
    FixedLineDrawer drawer(image.world, Px(0xFF, 40, 100, 200));
    drawer.Draw(0, 20 << 16, 20 << 16, 0);
    for (int i = 0; i <= 20; ++i)
        EXPECT_EQ(image.At(20 - i, i), Share(0, 0)) << i;
    EXPECT_EQ(image.At(10, 5), 0u);
}

TEST(FixedLineDrawer, ZeroLengthSegmentDrawsNothing)
{
    Image image(10, 10, 0x11223344u);
    FixedLineDrawer drawer(image.world, Px(0xFF, 40, 100, 200));
    drawer.Draw(5 << 16, 5 << 16, 5 << 16, 5 << 16);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(image.At(y, x), 0x11223344u);
}

TEST(FixedLineDrawer, LinesFarOutsideTheTargetTouchNothingOutside)
{
    Image image(10, 10, 0);
    FixedLineDrawer drawer(image.world, Px(0xFF, 40, 100, 200));
    drawer.Draw(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    drawer.Draw(-(1000 << 16), 5 << 16, -(1000 << 16), 9 << 16);
    // The diagonal through the target is drawn; the far-off row is not.
    EXPECT_EQ(image.At(4, 4), Share(0, 0));
    EXPECT_EQ(image.At(0, 9), 0u);
}
