// Drawing one particle: the alpha map, the block fill, the composite of a block, the tile copies and
// the resampled draw through the polygon mapper.
#include "imaging/PolygonServices.h"
#include "particles/ScatterMap.h"
#include "tests/particles/ParticleTestSupport.h"
#include "tests/support/PixWorldHelpers.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>
#include <vector>

using namespace particle_test;

namespace {

Rect Frame(int w, int h)
{
    return Rect{0, 0, int16_t(h), int16_t(w)};
}

uint32_t Channel(uint32_t p, int k)
{
    return (p >> (8 * k)) & 255u;
}

// A source of distinct opaque-ish pixels: every channel differs from its neighbours.
void FillDistinct(PixWorld& w, uint32_t alpha)
{
    for (int y = 0; y < w.Height(); ++y)
        for (int x = 0; x < w.Width(); ++x)
            w.PixelRow(y)[x] = Px(uint32_t(20 + 37 * x + 5 * y), uint32_t(200 - 11 * x - 29 * y), uint32_t(3 + 17 * (x + y)), alpha);
}

struct DrawFixture : ::testing::Test {
    DrawFixture() : map(&host, source, 4, 0.0f, 0, 1.0f, 1.0f)
    {
        FillDistinct(source, 200);
        map.ResetParticles();
        p = &map.particles[0];
    }
    TestHost host;
    Rect bounds = Frame(6, 5);
    PixWorld source{&bounds};
    ScatterMap map;
    ScatterParticle* p = nullptr;
};

}  // namespace

TEST_F(DrawFixture, AlphaMapOptionsAndBorder)
{
    Rect r = Frame(2, 1);
    PixWorld shape(&r);
    shape.PixelRow(0)[0] = Px(30, 60, 90, 10);    // L = 60
    shape.PixelRow(0)[1] = Px(255, 0, 0, 250);    // L = 85
    const struct {
        uint8_t useAlpha, invert;
        uint8_t first, second;
    } cases[] = {{1, 0, 245, 5}, {1, 1, 10, 250}, {0, 0, 60, 85}, {0, 1, 195, 170}};
    for (const auto& c : cases) {
        ParticleAlphaMap alpha(&host);
        alpha.Build(shape, 2, 1, c.useAlpha, c.invert, 0);
        ASSERT_TRUE(alpha.ready);
        ASSERT_EQ(alpha.width, 4);
        ASSERT_EQ(alpha.height, 3);
        EXPECT_EQ(alpha.GetAlpha(1, 1), c.first) << int(c.useAlpha) << int(c.invert);
        EXPECT_EQ(alpha.GetAlpha(2, 1), c.second);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(alpha.GetAlpha(x, 0) | alpha.GetAlpha(x, 2), 0);
        EXPECT_EQ(alpha.GetAlpha(0, 1) | alpha.GetAlpha(3, 1), 0);
    }

    // No pixels: not ready, and ApplyAlpha changes nothing.
    ParticleAlphaMap empty(&host);
    PixWorld none;
    empty.Build(none, 3, 3, 1, 0, 0);
    EXPECT_FALSE(empty.ready);
    uint32_t block[4] = {0x80112233u, 0xFF000000u, 0, 1};
    EXPECT_FALSE(empty.ApplyAlpha(block, 2, 2, 256, 0, 0, 0));
    EXPECT_EQ(block[0], 0x80112233u);
}

TEST_F(DrawFixture, OnePixelParticleAndAGrownMask)
{
    // A 4 x 4 shape, all inside (alpha 0), averaged into one pixel of a 3 x 3 mask.
    Rect r = Frame(4, 4);
    PixWorld shape(&r);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            shape.PixelRow(y)[x] = Px(9, 9, 9, 0);
    ParticleAlphaMap one(&host);
    one.Build(shape, 1, 1, 1, 0, 0);
    ASSERT_EQ(one.size, 9);
    EXPECT_EQ(one.GetAlpha(1, 1), 255);
    int border = 0;
    for (int i = 0; i < 9; ++i)
        border += i == 4 ? 0 : one.alpha[i];
    EXPECT_EQ(border, 0);

    // A shape inside only in its middle, grown by two pixels: the interior changes, the border stays 0.
    Rect r8 = Frame(8, 8);
    PixWorld dot(&r8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            dot.PixelRow(y)[x] = Px(0, 0, 0, (x >= 3 && x <= 4 && y >= 3 && y <= 4) ? 0 : 255);
    ParticleAlphaMap plain(&host), grown(&host);
    plain.Build(dot, 8, 8, 1, 0, 0);
    grown.Build(dot, 8, 8, 1, 0, 2 * 65536);
    int changed = 0, edge = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            if (x == 0 || y == 0 || x == 9 || y == 9)
                edge += grown.GetAlpha(x, y);
            else
                changed += grown.GetAlpha(x, y) != plain.GetAlpha(x, y);
        }
    EXPECT_EQ(edge, 0);
    EXPECT_GT(changed, 0);
    EXPECT_EQ(plain.GetAlpha(4, 4), 255);
    EXPECT_EQ(plain.GetAlpha(1, 1), 0);
}

TEST_F(DrawFixture, ApplyAlphaAtWholePixelsReadsTheEntryBelowRight)
{
    Rect r = Frame(2, 2);
    PixWorld shape(&r);
    shape.PixelRow(0)[0] = Px(0, 0, 0, 0);     // mask 255
    shape.PixelRow(0)[1] = Px(0, 0, 0, 155);   // mask 100
    shape.PixelRow(1)[0] = Px(0, 0, 0, 255);   // mask 0
    shape.PixelRow(1)[1] = Px(0, 0, 0, 55);    // mask 200
    ParticleAlphaMap alpha(&host);
    alpha.Build(shape, 2, 2, 1, 0, 0);
    uint32_t block[4] = {0xFF102030u, 0xFF102030u, 0xFF102030u, 0x00102030u};
    ASSERT_TRUE(alpha.ApplyAlpha(block, 2, 2, 256, 0, 0, 0));
    EXPECT_EQ(block[0], 0xFF102030u);                            // 255 x 256 >> 8
    EXPECT_EQ(block[1] >> 24, uint32_t((100 * 256) >> 8));
    EXPECT_EQ(block[2] >> 24, 0u);
    EXPECT_EQ(block[3] >> 24, 0u);                               // alpha 0 stays 0
    EXPECT_EQ(block[1] & 0xFFFFFFu, 0x102030u);
}

TEST_F(DrawFixture, CopyMaskedBlockPastTheSourceEdge)
{
    ParticleAlphaMap alpha(&host);
    p->homeX = 4 * 256;
    p->homeY = 3 * 256;
    uint32_t block[9];
    alpha.CopyMaskedBlock(source, *p, block, 3, 3);
    EXPECT_EQ(block[0], source.PixelRow(3)[4]);
    EXPECT_EQ(block[1], source.PixelRow(3)[5]);
    EXPECT_EQ(block[2], 0u);
    EXPECT_EQ(block[3 * 2 + 0], 0u);
    EXPECT_EQ(block[3 * 1 + 1], source.PixelRow(4)[5]);
}

namespace {

// The map set for a w x h block over the 6 x 5 source: cells of w - 1 by h - 1 pixels.
void SetBlockGeometry(ScatterMap& map, int32_t w, int32_t h)
{
    map.cellWidth = map.tileWidth = (w - 1) * 256;
    map.cellHeight = map.tileHeight = (h - 1) * 256;
    map.imageWidth = w;
    map.imageHeight = h;
    map.imagePixelCount = w * h;
    map.opacity = 1;
    map.sampleAtCurrent = 0;
}

uint32_t Avg2(uint32_t a, uint32_t b, int k)
{
    return (Channel(a, k) * 128 + Channel(b, k) * 128) >> 8;
}

}  // namespace

TEST_F(DrawFixture, BlockFillAtHalfAPixelRight)
{
    SetBlockGeometry(map, 4, 3);
    p->homeX = 1 * 256;
    p->homeY = 2 * 256;
    p->x = 128;
    p->y = 0;
    std::vector<uint32_t> block(12, 0xDEADBEEFu);
    ASSERT_TRUE(p->RenderResampled(block.data(), 4, 3, source, 0, map.alphaMap));
    auto S = [&](int i, int j) { return source.PixelRow(2 + i)[1 + j]; };
    auto at = [&](int r, int c) { return block[size_t(r * 4 + c)]; };
    // The worked table for fx = 128, fy = 0: W00 = W01 = 128, W10 = W11 = 0.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(Channel(at(0, 0), k), Channel(S(0, 0), k));
        EXPECT_EQ(Channel(at(0, 1), k), Avg2(S(0, 0), S(0, 1), k));
        EXPECT_EQ(Channel(at(0, 2), k), Avg2(S(0, 1), S(0, 2), k));
        EXPECT_EQ(Channel(at(0, 3), k), Channel(S(0, 2), k));
        EXPECT_EQ(Channel(at(1, 0), k), Channel(S(1, 0), k));
        EXPECT_EQ(Channel(at(1, 1), k), Avg2(S(1, 1), S(1, 0), k));
        EXPECT_EQ(Channel(at(1, 3), k), Channel(S(1, 2), k));
        EXPECT_EQ(Channel(at(2, 1), k), Avg2(S(1, 0), S(1, 1), k));
    }
    // Source alpha 200: the corners and the first and last columns keep half of it, the top row
    // and the inside all of it, the last row none.
    EXPECT_EQ(at(0, 0) >> 24, 100u);
    EXPECT_EQ(at(0, 1) >> 24, 200u);
    EXPECT_EQ(at(0, 3) >> 24, 100u);
    EXPECT_EQ(at(1, 0) >> 24, 100u);
    EXPECT_EQ(at(1, 1) >> 24, 200u);
    EXPECT_EQ(at(1, 3) >> 24, 100u);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(at(2, c) >> 24, 0u);
}

TEST_F(DrawFixture, BlockFillAtWholePixelsAndFaded)
{
    SetBlockGeometry(map, 3, 3);
    p->homeX = 2 * 256;
    p->homeY = 1 * 256;
    p->x = 5 * 256;
    p->y = 2 * 256;
    std::vector<uint32_t> block(9);
    ASSERT_TRUE(p->RenderResampled(block.data(), 3, 3, source, 0, map.alphaMap));
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(block[size_t(r * 3 + c)], source.PixelRow(1 + r)[2 + c]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(block[size_t(i * 3 + 2)] >> 24, 0u);
        EXPECT_EQ(block[size_t(6 + i)] >> 24, 0u);
    }
    // Level 128 halves every alpha.
    std::vector<uint32_t> faded(9);
    map.opacity = 128;
    ASSERT_TRUE(p->RenderResampled(faded.data(), 3, 3, source, 0, map.alphaMap));
    EXPECT_EQ(faded[0], (block[0] & 0xFFFFFFu) | (uint32_t((200 * 128) >> 8) << 24));

    // Visible up to one cell left of the frame, not one 24.8 step further.
    map.opacity = 1;
    p->x = -map.cellWidth;
    EXPECT_TRUE(p->RenderResampled(block.data(), 3, 3, source, 0, map.alphaMap));
    p->x = -map.cellWidth - 1;
    block.assign(9, 7u);
    EXPECT_FALSE(p->RenderResampled(block.data(), 3, 3, source, 0, map.alphaMap));
    EXPECT_EQ(block[4], 7u);

    // Sampling under the particle beyond the right edge: the window ends at the last column.
    map.sampleAtCurrent = 1;
    p->x = 5 * 256 + 40;
    p->y = 0;
    ASSERT_TRUE(p->RenderResampled(block.data(), 3, 3, source, 0, map.alphaMap));
    EXPECT_EQ(Channel(block[0], 0), Channel(source.PixelRow(0)[4], 0));
}

TEST_F(DrawFixture, CompositeImageRules)
{
    SetBlockGeometry(map, 6, 1);
    Rect r = Frame(6, 1);
    PixWorld dest(&r);
    const uint32_t s128 = Px(200, 100, 0, 128);
    const uint32_t image[6] = {Px(1, 2, 3, 0), Px(9, 8, 7, 255), Px(4, 5, 6, 77), s128, s128, Px(90, 150, 210, 1)};
    const uint32_t before[6] = {Px(50, 60, 70, 255), Px(50, 60, 70, 10), 0x00000000u, Px(40, 200, 80, 255),
                                Px(40, 200, 80, 128), Px(10, 20, 30, 1)};
    for (int x = 0; x < 6; ++x)
        dest.PixelRow(0)[x] = before[x];
    p->x = p->y = 0;
    p->CompositeImage(dest, image, RowClip{0, 1});
    EXPECT_EQ(dest.PixelRow(0)[0], before[0]);
    EXPECT_EQ(dest.PixelRow(0)[1], image[1]);
    EXPECT_EQ(dest.PixelRow(0)[2], image[2]);
    // Opaque destination: d + ((s - d) x 128 >> 8), with the sign.
    EXPECT_EQ(dest.PixelRow(0)[3], Px(40 + ((160 * 128) >> 8), 200 + ((-100 * 128) >> 8), 80 + ((-80 * 128) >> 8), 255));
    // Both partial: k = (127 x 128) >> 8 = 63, alpha 191, colour (128 s + 63 d) / 191.
    EXPECT_EQ(dest.PixelRow(0)[4], Px((128 * 200 + 63 * 40) / 191, (128 * 100 + 63 * 200) / 191, (63 * 80) / 191, 191));
    // k = (254 x 1) >> 8 = 0: alpha 1 and the colour (1 x s + 0) / 1, the source's own.
    EXPECT_EQ(dest.PixelRow(0)[5], image[5]);
}

TEST_F(DrawFixture, EdgesOfTheImageCompositeAndTheTileCopy)
{
    SetBlockGeometry(map, 6, 2);   // tile 5 x 1
    Rect r = Frame(6, 1);
    PixWorld dest(&r);
    pixworld_test::Fill(dest, 0);
    uint32_t image[12];
    for (int i = 0; i < 12; ++i)
        image[i] = Px(uint32_t(i), 0, 0, 255);
    p->homeX = 0;
    p->homeY = 0;
    p->x = -3 * 256;
    p->y = 0;
    p->CompositeImage(dest, image, RowClip{0, 1});
    EXPECT_EQ(dest.PixelRow(0)[0], image[3]);
    EXPECT_EQ(dest.PixelRow(0)[2], image[5]);
    EXPECT_EQ(dest.PixelRow(0)[3], 0u);

    // The tile copy of the same particle starts at its tile origin's column 0.
    pixworld_test::Fill(dest, 0);
    p->CopyTile(dest, source, RowClip{0, 1});
    EXPECT_EQ(dest.PixelRow(0)[0], source.PixelRow(0)[0]);
    EXPECT_EQ(dest.PixelRow(0)[1], source.PixelRow(0)[1]);
    EXPECT_EQ(dest.PixelRow(0)[2], 0u);

    // Opacity 128 halves the copied alpha: 255 becomes 127.
    source.PixelRow(0)[0] = Px(1, 2, 3, 255);
    map.opacity = 128;
    p->CopyTile(dest, source, RowClip{0, 1});
    EXPECT_EQ(dest.PixelRow(0)[0], Px(1, 2, 3, 127));

    // A tile origin near the source's right edge reads from Ws - tw, never from a negative column.
    map.opacity = 1;
    p->x = 0;
    p->homeX = 4 * 256;
    p->CopyTile(dest, source, RowClip{0, 1});
    EXPECT_EQ(dest.PixelRow(0)[0], source.PixelRow(0)[1]);
    EXPECT_EQ(dest.PixelRow(0)[4], source.PixelRow(0)[5]);
}

namespace {

struct RecordedPolygon {
    int calls = 0;
    FloatPoint from[4];
    FloatPoint to[4];
    int16_t opacity = 0;
    int16_t quality = 0;
    const PixWorld* destination = nullptr;
};
RecordedPolygon gPolygon;

void RecordPolygon(Host*, const PixWorld*, const FloatPoint* from, const FloatPoint* to, PixWorld* destination,
                   int16_t opacity, int16_t, int16_t, bool, uint32_t, PixWorld*, BaseLight*, int16_t quality)
{
    ++gPolygon.calls;
    for (int i = 0; i < 4; ++i) {
        gPolygon.from[i] = from[i];
        gPolygon.to[i] = to[i];
    }
    gPolygon.opacity = opacity;
    gPolygon.quality = quality;
    gPolygon.destination = destination;
}

struct RecordingPolygons {
    RecordingPolygons() : saved(GetPolygonServices())
    {
        PolygonServices s = saved;
        s.distortPolygon = RecordPolygon;
        SetPolygonServices(s);
        gPolygon = RecordedPolygon();
    }
    ~RecordingPolygons() { SetPolygonServices(saved); }
    PolygonServices saved;
};

void ExpectRect(const FloatPoint* q, float left, float top, float right, float bottom)
{
    EXPECT_EQ(q[0].v, top);
    EXPECT_EQ(q[0].h, left);
    EXPECT_EQ(q[1].h, right);
    EXPECT_EQ(q[2].v, bottom);
    EXPECT_EQ(q[2].h, right);
    EXPECT_EQ(q[3].v, bottom);
    EXPECT_EQ(q[3].h, left);
}

}  // namespace

TEST_F(DrawFixture, ResampledDrawHandsTheMapperItsQuads)
{
    RecordingPolygons recording;
    Rect r = Frame(6, 5);
    PixWorld dest(&r);
    map.alpha = 200;
    // Block path: home cell 2 x 1 onto a 3 x 2 particle at fx = fy = 0.
    map.imageMode = 1;
    map.cellWidth = 2 * 256;
    map.cellHeight = 1 * 256;
    map.tileWidth = 3 * 256;
    map.tileHeight = 2 * 256;
    map.imageWidth = 4;
    map.imageHeight = 3;
    p->homeX = 1 * 256;
    p->homeY = 2 * 256;
    p->x = 2 * 256;
    p->y = 1 * 256;
    std::vector<uint32_t> block(12);
    ASSERT_TRUE(map.ResampleDrawParticle(*p, block.data(), 4, 3, source, dest, RowClip{0, 5}));
    ASSERT_EQ(gPolygon.calls, 1);
    ExpectRect(gPolygon.to, 0.0f, 0.0f, 3.0f, 2.0f);
    ExpectRect(gPolygon.from, 1.0f, 2.0f, 3.0f, 3.0f);
    EXPECT_EQ(gPolygon.opacity, 200);
    EXPECT_EQ(gPolygon.quality, map.quality);
    EXPECT_NE(gPolygon.destination, &dest);

    // Polygon path: the cell in the block onto the particle's rectangle in the destination.
    map.imageMode = 2;
    map.imageWidth = 2;
    map.imageHeight = 1;
    p->x = 2 * 256 + 64;
    ASSERT_TRUE(map.ResampleDrawParticle(*p, block.data(), 2, 1, source, dest, RowClip{0, 5}));
    ASSERT_EQ(gPolygon.calls, 2);
    ExpectRect(gPolygon.from, 0.0f, 0.0f, 2.0f, 1.0f);
    ExpectRect(gPolygon.to, 2.25f, 1.0f, 5.25f, 3.0f);
    EXPECT_EQ(gPolygon.destination, &dest);

    // Rejected one 24.8 step beyond the particle's own width, before the mapper.
    p->x = -map.tileWidth - 1;
    EXPECT_FALSE(map.ResampleDrawParticle(*p, block.data(), 2, 1, source, dest, RowClip{0, 5}));
    EXPECT_EQ(gPolygon.calls, 2);
}

// Without a mapper the mapping kinds draw nothing at all, and the draft kind still draws the
// rectangle's outline on the rows and columns its corners truncate to.
TEST_F(DrawFixture, ResampledDrawWithoutAMapper)
{
    struct NoMapper {
        NoMapper() : saved(GetPolygonServices())
        {
            PolygonServices none = saved;
            none.distortPolygon = nullptr;
            SetPolygonServices(none);
        }
        ~NoMapper() { SetPolygonServices(saved); }
        PolygonServices saved;
    } noMapper;
    Rect r = Frame(6, 5);
    PixWorld dest(&r);
    const uint32_t kMark = 0x80402010u;
    map.alpha = 200;
    map.cellWidth = 2 * 256;
    map.cellHeight = 1 * 256;
    map.tileWidth = 3 * 256;
    map.tileHeight = 2 * 256;
    p->homeX = 1 * 256;
    p->homeY = 2 * 256;
    p->x = 2 * 256 + 64;
    p->y = 1 * 256;
    std::vector<uint32_t> block(12);
    struct Case {
        int16_t imageMode;
        uint8_t quality;
    };
    for (const Case c : {Case{1, 2}, Case{2, 2}, Case{2, 1}}) {
        SCOPED_TRACE(testing::Message() << "image mode " << c.imageMode << ", quality " << int(c.quality));
        map.imageMode = c.imageMode;
        map.quality = c.quality;
        dest.FillRect(r, kMark);
        p->x = 2 * 256 + 64;
        EXPECT_TRUE(map.ResampleDrawParticle(*p, block.data(), 4, 3, source, dest, RowClip{0, 5}));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
                ASSERT_EQ(dest.PixelRow(y)[x], kMark) << x << "," << y;
        // Still rejected past the frame.
        p->x = -256 * 4 - map.tileWidth - 1;
        EXPECT_FALSE(map.ResampleDrawParticle(*p, block.data(), 4, 3, source, dest, RowClip{0, 5}));
    }

    // Draft: the outline of columns 2 .. 5 (2.25 .. 5.25) and rows 1 .. 3, in opaque white.
    map.imageMode = 2;
    map.quality = 0;
    map.imageWidth = 2;
    map.imageHeight = 1;
    p->x = 2 * 256 + 64;
    dest.FillRect(r, kMark);
    ASSERT_TRUE(map.ResampleDrawParticle(*p, block.data(), 2, 1, source, dest, RowClip{0, 5}));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool outline = y >= 1 && y <= 3 && x >= 2 && x <= 5 && (y == 1 || y == 3 || x == 2 || x == 5);
            EXPECT_EQ(dest.PixelRow(y)[x], outline ? 0xFFFFFFFFu : kMark) << x << "," << y;
        }
}
