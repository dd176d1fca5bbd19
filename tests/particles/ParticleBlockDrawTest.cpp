// The four-pixel forms of the particle drawing against the plain rules: the "over" rule for every
// pair of alphas, and a particle's block drawn in one pass against the block worked pixel by pixel
// and then laid over the destination, for random particles, sizes, fractions, opacity levels,
// row bands and edges. Source and destination end at a no-access page, so a read or write past
// them faults.
#include "particles/ParticleLanes.h"
#include "particles/ScatterMap.h"
#include "tests/particles/SlowParticlePixels.h"
#include "tests/support/GuardedBuffer.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace particle_test;

namespace {

// A small generator of the test's own.
struct Draws {
    uint32_t state;
    uint32_t Next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    int32_t Pick(int32_t lo, int32_t hi) { return lo + int32_t(Next() % uint32_t(hi - lo + 1)); }
    // Opaque, clear or partly covered pixels in about equal parts, any colour.
    uint32_t Pixel()
    {
        const uint32_t colour = Next() & 0x00FFFFFFu;
        switch (Next() % 4) {
        case 0:
            return colour | 0xFF000000u;
        case 1:
            return colour;
        default:
            return colour | (Next() & 255u) << 24;
        }
    }
};

}  // namespace

TEST(ParticleLanes, OverEqualsThePlainRuleForEveryPairOfAlphas)
{
    Draws draws{7};
    for (uint32_t sa = 0; sa < 256; ++sa)
        for (uint32_t da = 0; da < 256; da += 4) {
            uint32_t s[4], d[4], expected[4], got[4];
            for (int i = 0; i < 4; ++i) {
                s[i] = (draws.Next() & 0x00FFFFFFu) | sa << 24;
                // The four lanes take four neighbouring destination alphas, so each decides alone.
                d[i] = (draws.Next() & 0x00FFFFFFu) | (da + uint32_t(i)) << 24;
                expected[i] = d[i];
                SlowOver(&expected[i], s[i]);
            }
            const __m128i out = particle_lanes::BlendOver(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)),
                                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(d)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(got), out);
            for (int i = 0; i < 4; ++i)
                ASSERT_EQ(got[i], expected[i]) << std::hex << s[i] << " over " << d[i];
        }
    // Every colour pair at the alphas of the division (a partly covered destination), where a
    // quotient lands exactly on a whole number or just below one.
    for (uint32_t sa : {1u, 2u, 77u, 128u, 200u, 254u})
        for (uint32_t da : {1u, 3u, 128u, 254u})
            for (uint32_t sc = 0; sc < 256; ++sc)
                for (uint32_t dc = 0; dc < 256; dc += 4) {
                    uint32_t s[4], d[4], got[4];
                    for (int i = 0; i < 4; ++i) {
                        s[i] = sc * 0x010101u | sa << 24;
                        d[i] = (dc + uint32_t(i)) * 0x010101u | da << 24;
                    }
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(got),
                                     particle_lanes::BlendOver(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)),
                                                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(d))));
                    for (int i = 0; i < 4; ++i) {
                        uint32_t expected = d[i];
                        SlowOver(&expected, s[i]);
                        ASSERT_EQ(got[i], expected) << std::hex << s[i] << " over " << d[i];
                    }
                }
}

namespace {

// The particle's block worked pixel by pixel as the block fill's rules give it (every tap outside
// the window of w - 1 by h - 1 pixels weighs nothing), laid over the destination rows of the band.
void SlowDrawBlock(const ScatterParticle& p, const ParticleMap& m, const PixWorld& source, PixWorld& dest,
                   int32_t level, RowClip clip)
{
    const int32_t w = m.imageWidth, h = m.imageHeight;
    if (p.x < -m.cellWidth || p.y < -m.cellHeight || p.x > m.frameWidth || p.y > m.frameHeight || w < 2 || h < 2)
        return;
    int32_t sx = m.sampleAtCurrent ? (p.x <= 0 ? 0 : std::min(p.x, m.frameWidth - m.cellWidth)) : p.homeX;
    int32_t sy = m.sampleAtCurrent ? (p.y <= 0 ? 0 : std::min(p.y, m.frameHeight - m.cellHeight)) : p.homeY;
    sx >>= 8;
    sy >>= 8;
    if (m.frameWidth / 256 <= sx + w - 2)
        sx = std::max(m.frameWidth / 256 - w + 1, 0);
    if (m.frameHeight / 256 <= sy + h - 2)
        sy = std::max(m.frameHeight / 256 - h + 1, 0);
    if (sx < 0 || sy < 0 || sx + w - 1 > source.Width() || sy + h - 1 > source.Height())
        return;
    const uint32_t fx = uint32_t(p.x) & 255u, fy = uint32_t(p.y) & 255u;
    const uint32_t gx = 256 - fx, gy = 256 - fy;
    const uint32_t w00 = (gy * gx) >> 8, w01 = (gy * fx) >> 8, w10 = (fy * gx) >> 8, w11 = (fy * fx) >> 8;
    auto S = [&](int32_t r, int32_t c) { return source.PixelRow(sy + r)[sx + c]; };
    const int32_t px = p.x >> 8, py = p.y >> 8;
    for (int32_t r = 0; r < h; ++r)
        for (int32_t c = 0; c < w; ++c) {
            const int64_t X = int64_t(px) + c, Y = int64_t(py) + r;
            if (X < 0 || X >= dest.Width() || Y < 0 || Y >= dest.Height() || Y < clip.top || Y >= clip.bottom)
                continue;
            const uint32_t v = SlowBlockPixel(S, r, c, w, h, fx, fy, w00, w01, w10, w11, level);
            SlowOver(dest.PixelRow(int32_t(Y)) + X, v);
        }
}

// Top-down pixels ending at a no-access page.
struct GuardedPicture {
    GuardedPicture(int32_t w, int32_t h, Draws& draws) : buffer(size_t(w) * size_t(h) * 4 + 64)
    {
        std::vector<uint8_t> bytes(size_t(w) * size_t(h) * 4);
        for (size_t i = 0; i < bytes.size(); i += 4) {
            const uint32_t v = draws.Pixel();
            for (int k = 0; k < 4; ++k)
                bytes[i + size_t(k)] = uint8_t(v >> (8 * k));
        }
        base = const_cast<uint8_t*>(buffer.Place(bytes));
        world = PixWorld(int16_t(w), h, base, 0);
    }
    GuardedBuffer buffer;
    uint8_t* base = nullptr;
    PixWorld world;
};

std::string FirstDifference(const PixWorld& a, const PixWorld& b)
{
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.PixelRow(y)[x] != b.PixelRow(y)[x]) {
                char text[80];
                std::snprintf(text, sizeof text, "(%d, %d): %08x, not %08x", x, y, unsigned(a.PixelRow(y)[x]),
                              unsigned(b.PixelRow(y)[x]));
                return text;
            }
    return "";
}

}  // namespace

TEST(ParticleBlockDraw, OnePassEqualsTheBlockWorkedPixelByPixelThenLaidOver)
{
    TestHost host;
    Draws draws{2024};
    int32_t inside = 0;  // cases whose window leaves room for the four-pixel reads
    for (int round = 0; round < 400; ++round) {
        const int32_t width = draws.Pick(1, 64), height = draws.Pick(1, 30);
        GuardedPicture source(width, height, draws);
        GuardedPicture fast(width, height, draws);
        const Rect frame = {0, 0, int16_t(height), int16_t(width)};
        PixWorld slow(&frame);
        slow.CopyFrom(fast.world);
        ScatterMap map(&host, source.world, 4, 0.0f, 0, 1.0f, 1.0f);
        map.ResetParticles();
        ASSERT_NE(map.particles, nullptr);
        // Blocks from the narrowest (2) to wider than the four-pixel groups, with a scratch image
        // for the way through the image.
        const int32_t w = draws.Pick(2, 11), h = draws.Pick(2, 9);
        map.imageWidth = w;
        map.imageHeight = h;
        map.imagePixelCount = w * h;
        map.cellWidth = map.tileWidth = (w - 1) << 8;
        map.cellHeight = map.tileHeight = (h - 1) << 8;
        map.sampleAtCurrent = uint8_t(draws.Pick(0, 4) == 0);
        ScatterParticle& p = map.particles[0];
        // Positions from beyond the left and top edges to beyond the right and bottom ones.
        p.x = draws.Pick(-(w + 2) * 256, (width + 2) * 256);
        p.y = draws.Pick(-(h + 2) * 256, (height + 2) * 256);
        p.homeX = draws.Pick(0, width) << 8;
        p.homeY = draws.Pick(0, height) << 8;
        const int32_t level = draws.Pick(0, 2) == 0 ? 1 : draws.Pick(2, 255);
        RowClip clip = {0, height};
        if (draws.Pick(0, 2) == 0) {
            clip.top = draws.Pick(-2, height);
            clip.bottom = draws.Pick(clip.top, height + 2);
        }
        const int32_t sx = map.sampleAtCurrent ? -1 : p.homeX >> 8;
        if (sx >= 1 && sx + w + 3 <= width)
            ++inside;
        std::vector<uint32_t> scratch(size_t(w * h), 0xDEADBEEFu);
        p.DrawBlock(fast.world, source.world, level, scratch.data(), clip);
        SlowDrawBlock(p, map, source.world, slow, level, clip);
        ASSERT_EQ(FirstDifference(fast.world, slow), "")
            << "round " << round << ": " << width << "x" << height << " block " << w << "x" << h << " at ("
            << p.x << ", " << p.y << ") home (" << p.homeX << ", " << p.homeY << ") level " << level << " rows "
            << clip.top << ".." << clip.bottom << (map.sampleAtCurrent ? " at current" : "");
    }
    // Most cases take the one-pass way, not the way through the image.
    EXPECT_GT(inside, 160);
}
