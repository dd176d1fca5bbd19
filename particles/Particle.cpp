/*
 * Draws particles into a picture and works out where scatter particles stand at a given time. Move
 * comes first and derives the position afresh from the home position or the orbit centre; the
 * drawing calls then split x and y into whole pixels and fractions and take sizes, opacity and
 * shape from the shared map. Whole-pixel drawing copies a tile clipped by TileSpanOf, while
 * sub-pixel drawing spreads the window found by BlockWindow over a block one pixel wider and
 * higher. DrawBlock blends that block directly in groups of four, or falls back on FillBlock and
 * CompositeImage.
 */
#include "particles/Particle.h"

#include "imaging/BlendPixelOver.h"
#include "imaging/SineTable.h"
#include "particles/ParticleLanes.h"
#include "particles/ParticleMath.h"
#include "particles/ParticlePixels.h"
#include "particles/ScatterMap.h"

#include <algorithm>

using namespace particle_math;
using namespace particle_pixels;

const Reciprocals particle_pixels::kReciprocals;

// Clipping is done in the image's own rows and columns: at px = -3 an image 8 wide is drawn from
// c0 = 3 to c1 = 8. The image must have been rendered at the map's image size, as imageWidth is
// its row stride.
void Particle::CompositeImage(PixWorld& dest, const uint32_t* image, RowClip clip) const
{
    const int32_t px = x >> 8;
    const int32_t py = y >> 8;
    const int32_t wd = dest.Width();
    const int32_t hd = dest.Height();
    const int32_t wi = map->imageWidth;
    const int32_t hi = map->imageHeight;
    const int32_t c0 = std::max(-px, 0);
    const int32_t c1 = std::min(wd - px, wi);
    int32_t r0 = std::max(-py, 0);
    int32_t r1 = std::min(hd - py, hi);
    r0 = std::max(r0, clip.top - py);
    r1 = std::min(r1, clip.bottom - py);
    for (int32_t r = r0; r < r1; ++r) {
        uint32_t* out = dest.PixelRow(py + r) + px;
        const uint32_t* in = image + r * wi;
        for (int32_t c = c0; c < c1; ++c)
            BlendOver(out + c, in[c]);
    }
}

namespace {

// The drawn rectangle of a tile copy and the source origin it reads from; false when nothing is
// drawn.
struct TileSpan {
    int32_t px, py;        // destination position of the tile
    int32_t c0, c1;        // drawn columns, relative to px
    int32_t r0, r1;        // drawn rows, relative to py
    int32_t sx, sy;        // source pixel of the first drawn column and row
};

bool TileSpanOf(const Particle& p, const PixWorld& dest, const PixWorld& source, RowClip clip, TileSpan* out)
{
    const ParticleMap& map = *p.map;
    const int32_t px = p.x >> 8;
    const int32_t py = p.y >> 8;
    // A whole-pixel copy has no fraction to spread, so the tile is one column and one row smaller
    // than the particle image.
    const int32_t tw = map.imageWidth - 1;
    const int32_t th = map.imageHeight - 1;
    const int32_t wd = dest.Width();
    const int32_t hd = dest.Height();
    const int32_t ws = source.Width();
    const int32_t hs = source.Height();
    int32_t sx = map.sampleAtCurrent ? px : (p.homeX >> 8);
    int32_t sy = map.sampleAtCurrent ? py : (p.homeY >> 8);
    if (px < -tw || py < -th || px > wd || py > hd || !p.IsVisible())
        return false;
    const int32_t c0 = std::max(-px, 0);
    int32_t c1 = std::min(wd - px, tw);
    const int32_t r0 = std::max(-py, 0);
    int32_t r1 = std::min(hd - py, th);
    // The origin is pulled back until a whole tile fits in the source: ws = 100, tw = 8 and sx =
    // 97 give 92. A source smaller than the tile gives origin 0, and the limits on c1 and r1 then
    // shorten the copy.
    sx = std::max(std::min(sx, ws - tw), 0);
    sy = std::max(std::min(sy, hs - th), 0);
    // The copy starts at the tile origin also when the tile is cut at the left or top edge; it
    // never reads past the source.
    c1 = std::min(c1, c0 + ws - sx);
    r1 = std::min(r1, r0 + hs - sy);
    out->px = px;
    out->py = py;
    out->c0 = c0;
    out->c1 = c1;
    out->sx = sx;
    out->sy = sy;
    // With r0 = 0 and a band that starts 5 rows into the tile, drawing starts at row 5 and the
    // source row moves on by 5, so bands join without a seam.
    out->r0 = std::max(r0, clip.top - py);
    out->r1 = std::min(r1, clip.bottom - py);
    // Rows skipped by the clip still count from the first row the destination shows.
    out->sy = sy + (out->r0 - r0);
    return out->c0 < out->c1 && out->r0 < out->r1;
}

}  // namespace

void Particle::CopyTile(PixWorld& dest, const PixWorld& source, RowClip clip) const
{
    TileSpan t;
    if (!TileSpanOf(*this, dest, source, clip, &t))
        return;
    const int32_t level = map->opacity;
    const int32_t n = t.c1 - t.c0;
    for (int32_t r = t.r0, j = 0; r < t.r1; ++r, ++j) {
        uint32_t* out = dest.PixelRow(t.py + r) + t.px + t.c0;
        const uint32_t* in = source.PixelRow(t.sy + j) + t.sx;
        if (level == 1) {
            std::copy(in, in + n, out);
            continue;
        }
        for (int32_t k = 0; k < n; ++k)
            out[k] = WithAlpha(in[k], ((in[k] >> 24) * uint32_t(level)) >> 8);
    }
}

// The mask must have been built, as ready is not tested here.
void Particle::CopyTileMasked(PixWorld& dest, const PixWorld& source, const ParticleAlphaMap& alpha,
                              RowClip clip) const
{
    TileSpan t;
    if (!TileSpanOf(*this, dest, source, clip, &t))
        return;
    const int32_t level = map->opacity;
    // Mask entries stay inside the map's interior.
    const int32_t n = std::min(t.c1 - t.c0, alpha.width - 2);
    // Only rows skipped by the clip advance the mask, not those above dest: py = -2 with clip.top
    // = 5 gives r0 = 7 and firstMaskRow 5, the same distance by which TileSpanOf moved the source
    // row.
    const int32_t firstMaskRow = t.r0 - std::max(-t.py, 0);
    for (int32_t r = t.r0, j = 0; r < t.r1; ++r, ++j) {
        const int32_t maskRow = firstMaskRow + j + 1;
        if (maskRow > alpha.height - 2)
            break;
        uint32_t* out = dest.PixelRow(t.py + r) + t.px + t.c0;
        const uint32_t* in = source.PixelRow(t.sy + j) + t.sx;
        const uint8_t* m = alpha.alpha + maskRow * alpha.width + 1;
        for (int32_t k = 0; k < n; ++k) {
            uint32_t a = m[k];
            if (level != 1)
                a = (a * uint32_t(level)) >> 8;
            uint32_t s = in[k];
            // A full mask value skips the scaling, because (255 * 255) >> 8 would turn an opaque
            // pixel into 254.
            if (a != 255)
                s = WithAlpha(s, ((s >> 24) * a) >> 8);
            BlendOver(out + k, s);
        }
    }
}

bool Particle::RenderResampledIfBest(uint32_t* image, int32_t width, int32_t height, const PixWorld& source,
                                     int32_t opacity) const
{
    if (map->quality != 2)
        return true;
    return RenderResampled(image, width, height, source, opacity, map->alphaMap);
}

bool Particle::RenderResampled(uint32_t* image, int32_t width, int32_t height, const PixWorld& source,
                               int32_t opacity, const ParticleAlphaMap& alpha) const
{
    // The 8.8 opacity becomes the level of the pixel code, where 1 means no scaling: 65280 gives 1
    // and 32640 gives 128.
    const int32_t level = opacity >= 65280 ? 1 : opacity / 255;
    return FillBlock(image, width, height, source, level, alpha);
}

bool ScatterParticle::RenderResampled(uint32_t* image, int32_t width, int32_t height, const PixWorld& source,
                                      int32_t, const ParticleAlphaMap& alpha) const
{
    return FillBlock(image, width, height, source, map->opacity, alpha);
}

namespace {

// Alpha scaled by a coverage factor k (0..256) at the opacity level (1 = full).
inline uint32_t Covered(uint32_t p, uint32_t k, int32_t level)
{
    // The product stays below 2^24 (255 * 255 * 256 at most). Alpha 255 at k = 128 gives 127 at
    // level 1 and 63 at level 128.
    const uint32_t a = p >> 24;
    return WithAlpha(p, level == 1 ? (a * k) >> 8 : (a * uint32_t(level) * k) >> 16);
}

inline uint32_t Faded(uint32_t p, int32_t level)
{
    return level == 1 ? p : WithAlpha(p, ((p >> 24) * uint32_t(level)) >> 8);
}

}  // namespace

bool Particle::BlockWindow(int32_t w, int32_t h, const PixWorld& source, int32_t* left, int32_t* top) const
{
    const ParticleMap& m = *map;
    if (x < -m.cellWidth || y < -m.cellHeight || x > m.frameWidth || y > m.frameHeight || !IsVisible())
        return false;
    // The outer columns and rows are worked apart from the inside, so a block needs at least two
    // of each.
    if (w < 2 || h < 2)
        return false;
    int32_t sx, sy;
    if (!m.sampleAtCurrent) {
        sx = homeX;
        sy = homeY;
    } else {
        sx = x <= 0 ? 0 : std::min(x, m.frameWidth - m.cellWidth);
        sy = y <= 0 ? 0 : std::min(y, m.frameHeight - m.cellHeight);
    }
    sx >>= 8;
    sy >>= 8;
    const int32_t iw = m.frameWidth >> 8;
    const int32_t ih = m.frameHeight >> 8;
    // A window that would run past the frame is moved back until its last pixel is the frame's
    // last: iw = 100, w = 9 and sx = 95 give 92, covering pixels 92 to 99.
    if (iw <= sx + w - 2)
        sx = std::max(iw - w + 1, 0);
    if (ih <= sy + h - 2)
        sy = std::max(ih - h + 1, 0);
    // The window of w - 1 by h - 1 source pixels must lie in the source.
    if (sx < 0 || sy < 0 || sx + w - 1 > source.Width() || sy + h - 1 > source.Height())
        return false;
    *left = sx;
    *top = sy;
    return true;
}

// Shifts the window right and down by the fractions with bilinear weights: block pixel c takes gx
// of source pixel c and fx of pixel c - 1, and rows likewise. On the rim some of these taps fall
// outside the window, so the colour comes from the taps that exist and the missing weight lowers
// the alpha instead.
bool Particle::FillBlock(uint32_t* block, int32_t w, int32_t h, const PixWorld& source, int32_t level,
                         const ParticleAlphaMap& alpha) const
{
    int32_t sx, sy;
    if (!BlockWindow(w, h, source, &sx, &sy))
        return false;

    const uint32_t fx = uint32_t(x) & 255u, fy = uint32_t(y) & 255u;
    const uint32_t gx = 256 - fx, gy = 256 - fy;
    // With fx = 64 and fy = 0 the weights are 192, 64, 0 and 0. Truncation can leave their sum a
    // little below 256, never above.
    const uint32_t w00 = (gy * gx) >> 8, w01 = (gy * fx) >> 8, w10 = (fy * gx) >> 8, w11 = (fy * fx) >> 8;
    auto S = [&](int32_t i) { return source.PixelRow(sy + i) + sx; };

    // First row.
    {
        const uint32_t* s0 = S(0);
        uint32_t* b = block;
        b[0] = Covered(s0[0], w00, level);
        for (int32_t c = 1; c <= w - 2; ++c)
            b[c] = Covered(Mix2(s0[c - 1], fx, s0[c], gx), gy, level);
        b[w - 1] = Covered(s0[w - 2], w01, level);
    }
    // Inside rows.
    for (int32_t r = 1; r <= h - 2; ++r) {
        const uint32_t* above = S(r - 1);
        const uint32_t* here = S(r);
        uint32_t* b = block + r * w;
        b[0] = Covered(Mix2(above[0], fy, here[0], gy), gx, level);
        if (level == 1) {
            for (int32_t c = 1; c <= w - 2; ++c)
                b[c] = Mix4(here[c], w00, here[c - 1], w01, above[c], w10, above[c - 1], w11);
        } else {
            for (int32_t c = 1; c <= w - 2; ++c)
                b[c] = Faded(Mix4(here[c], w00, here[c - 1], w01, above[c], w10, above[c - 1], w11), level);
        }
        b[w - 1] = Covered(Mix2(above[w - 2], fy, here[w - 2], gy), fx, level);
    }
    // Last row.
    {
        // The window ends at row h - 2, so the last block row has no source row of its own and
        // shows only what fy shifts down from there.
        const uint32_t* s = S(h - 2);
        uint32_t* b = block + (h - 1) * w;
        b[0] = Covered(s[0], w10, level);
        for (int32_t c = 1; c <= w - 2; ++c)
            b[c] = Covered(Mix2(s[c - 1], fx, s[c], gx), fy, level);
        b[w - 1] = Covered(s[w - 2], w11, level);
    }
    // The mask is shifted by the same four weights, so the shape stays on its pixels. It scales
    // the alpha already in the block and so has to come last.
    if (alpha.ready)
        alpha.ApplyAlpha(block, w, h, int16_t(w00), int16_t(w01), int16_t(w10), int16_t(w11));
    return true;
}

// A particle changes between the direct way and FillBlock as its window nears a side of the
// source, so the weights of both must be changed together. False comes only from BlockWindow; a
// block clipped away altogether still returns true.
bool Particle::DrawBlock(PixWorld& dest, const PixWorld& source, int32_t level, uint32_t* scratch,
                         RowClip clip) const
{
    const ParticleMap& m = *map;
    const int32_t w = m.imageWidth;
    const int32_t h = m.imageHeight;
    int32_t sx, sy;
    if (!BlockWindow(w, h, source, &sx, &sy))
        return false;
    // A shaped particle goes through the image, and so does one whose window lies against the
    // source's left or right edge: the four-pixel reads reach one pixel left of the window and up
    // to three right of the block.
    if (m.alphaMap.ready || sx < 1 || int64_t(sx) + w + 3 > int64_t(source.Width())) {
        // The result needs no test: BlockWindow has just accepted the same arguments.
        FillBlock(scratch, w, h, source, level, m.alphaMap);
        CompositeImage(dest, scratch, clip);
        return true;
    }
    const int32_t px = x >> 8;
    const int32_t py = y >> 8;
    const int32_t c0 = std::max(-px, 0);
    const int32_t c1 = std::min(dest.Width() - px, w);
    const int32_t r0 = std::max(std::max(-py, 0), clip.top - py);
    const int32_t r1 = std::min(std::min(dest.Height() - py, h), clip.bottom - py);
    if (c0 >= c1 || r0 >= r1)
        return true;

    using namespace particle_lanes;
    const uint32_t fx = uint32_t(x) & 255u, fy = uint32_t(y) & 255u;
    const uint32_t gx = 256 - fx, gy = 256 - fy;
    const uint32_t w00 = (gy * gx) >> 8, w01 = (gy * fx) >> 8, w10 = (fy * gx) >> 8, w11 = (fy * fx) >> 8;
    const __m128i v00 = _mm_set1_epi16(int16_t(w00)), v01 = _mm_set1_epi16(int16_t(w01));
    const __m128i v10 = _mm_set1_epi16(int16_t(w10)), v11 = _mm_set1_epi16(int16_t(w11));
    const __m128i vgx = _mm_set1_epi16(int16_t(gx)), vfx = _mm_set1_epi16(int16_t(fx));
    // Level 1 means full, so as a factor it becomes 256.
    const __m128i scaledLevel = _mm_set1_epi32(level == 1 ? 256 : level);
    const __m128i kTop = _mm_set1_epi32(int32_t(gy)), kBottom = _mm_set1_epi32(int32_t(fy));
    const __m128i kInside = _mm_set1_epi32(256);
    auto at = [](const uint32_t* p) PIXELS_INLINE_LAMBDA {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    const bool leftShown = c0 == 0;
    const bool rightShown = c1 == w;
    if (w == 4 && leftShown && rightShown) {
        // The common small block, shown whole across: one group a row, its edge lanes worked in
        // lanes 0 and 3 of a second group (from taps 0 and 2) rather than one by one.
        const __m128i edgeLanes = _mm_setr_epi32(-1, 0, 0, -1);
        const __m128i kTopEdge = _mm_setr_epi32(int32_t(w00), 0, 0, int32_t(w01));
        const __m128i kBottomEdge = _mm_setr_epi32(int32_t(w10), 0, 0, int32_t(w11));
        const __m128i kSideEdge = _mm_setr_epi32(int32_t(gx), 0, 0, int32_t(fx));
        const __m128i vfy = _mm_set1_epi16(int16_t(fy)), vgy = _mm_set1_epi16(int16_t(gy));
        // Lane 0 takes tap 0 and lane 3 takes tap 2, the first and last window pixels of a block
        // four wide; lanes 1 and 2 are filler that edgeLanes masks out.
        auto edgeTaps = [](Pixels4 v) PIXELS_INLINE_LAMBDA { return _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 0, 0, 0)); };
        for (int32_t r = r0; r < r1; ++r) {
            uint32_t* out = dest.PixelRow(py + r) + px;
            Pixels4 v, edge;
            if (r == 0) {
                const uint32_t* here = source.PixelRow(sy) + sx;
                const Pixels4 h0 = at(here);
                v = ScaleAlpha(particle_lanes::Mix2(at(here - 1), vfx, h0, vgx), scaledLevel, kTop);
                edge = ScaleAlpha(edgeTaps(h0), scaledLevel, kTopEdge);
            } else if (r == h - 1) {
                const uint32_t* above = source.PixelRow(sy + r - 1) + sx;
                const Pixels4 a0 = at(above);
                v = ScaleAlpha(particle_lanes::Mix2(at(above - 1), vfx, a0, vgx), scaledLevel, kBottom);
                edge = ScaleAlpha(edgeTaps(a0), scaledLevel, kBottomEdge);
            } else {
                const uint32_t* here = source.PixelRow(sy + r) + sx;
                const uint32_t* above = source.PixelRow(sy + r - 1) + sx;
                const Pixels4 h0 = at(here), a0 = at(above);
                v = particle_lanes::Mix4(h0, v00, at(here - 1), v01, a0, v10, at(above - 1), v11);
                if (level != 1)
                    v = ScaleAlpha(v, scaledLevel, kInside);
                edge = ScaleAlpha(particle_lanes::Mix2(edgeTaps(a0), vfy, edgeTaps(h0), vgy), scaledLevel,
                                  kSideEdge);
            }
            // Rim lanes come from edge and inner lanes from v. All four lie in dest because both
            // sides are shown, so the group is loaded and stored whole.
            v = _mm_or_si128(_mm_andnot_si128(edgeLanes, v), _mm_and_si128(edgeLanes, edge));
            __m128i* o = reinterpret_cast<__m128i*>(out);
            _mm_storeu_si128(o, particle_lanes::BlendOver(v, _mm_loadu_si128(o)));
        }
        return true;
    }
    for (int32_t r = r0; r < r1; ++r) {
        uint32_t* out = dest.PixelRow(py + r) + px;
        // The first and last columns weigh their taps otherwise: they are worked one by one and
        // put into their lanes.
        uint32_t left = 0, right = 0;
        // The window holds rows 0 to h - 2, so the last block row has none of its own and the
        // first has none above; the branches below leave the null pointer alone in those cases.
        const uint32_t* here = r < h - 1 ? source.PixelRow(sy + r) + sx : nullptr;
        const uint32_t* above = r > 0 ? source.PixelRow(sy + r - 1) + sx : nullptr;
        if (r == 0) {
            if (leftShown)
                left = Covered(here[0], w00, level);
            if (rightShown)
                right = Covered(here[w - 2], w01, level);
        } else if (r == h - 1) {
            if (leftShown)
                left = Covered(above[0], w10, level);
            if (rightShown)
                right = Covered(above[w - 2], w11, level);
        } else {
            if (leftShown)
                left = Covered(Mix2(above[0], fy, here[0], gy), gx, level);
            if (rightShown)
                right = Covered(Mix2(above[w - 2], fy, here[w - 2], gy), fx, level);
        }
        for (int32_t c = c0; c < c1; c += 4) {
            Pixels4 v;
            if (r == 0)
                v = ScaleAlpha(particle_lanes::Mix2(at(here + c - 1), vfx, at(here + c), vgx), scaledLevel, kTop);
            else if (r == h - 1)
                v = ScaleAlpha(particle_lanes::Mix2(at(above + c - 1), vfx, at(above + c), vgx), scaledLevel,
                               kBottom);
            else {
                v = particle_lanes::Mix4(at(here + c), v00, at(here + c - 1), v01, at(above + c), v10,
                                         at(above + c - 1), v11);
                if (level != 1)
                    v = ScaleAlpha(v, scaledLevel, kInside);
            }
            if (c == 0)
                v = WithLane(v, 0, left);
            // For w = 6 shown whole, the second group starts at c = 4 and the last column lies in
            // its lane 1.
            if (rightShown && w - 1 - c < 4)
                v = WithLane(v, w - 1 - c, right);
            const int32_t n = std::min(c1 - c, 4);
            StoreSome(out + c, particle_lanes::BlendOver(v, LoadSome(out + c, n)), n);
        }
    }
    return true;
}

// Scatter particles.

const ScatterMap* ScatterParticle::Scatter() const
{
    // Unchecked cast: a scatter particle must be placed on a ScatterMap, although Place accepts a
    // plain ParticleMap pointer.
    return static_cast<const ScatterMap*>(map);
}

void ScatterParticle::Move(int32_t time)
{
    // The step fields change meaning with the mode: linear motion divides time by both, while an
    // orbit divides it by stepX alone and takes stepY as the starting angle.
    if (Scatter()->motionMode >= 4)
        MoveOrbit(time);
    else
        MoveLinear(time);
}

// A larger step moves more slowly: time 2560 with stepX 10 adds 256, one pixel. The position is
// rebuilt from home on each call, so times may come in any order.
void ScatterParticle::MoveLinear(int32_t time)
{
    // Both quotients in one packed division rather than two integer divisions in turn. The
    // truncated, correctly rounded quotient of two 32-bit integers is their integer quotient
    // (|time| < 2^53: a quotient short of a whole number is short by at least 1 / |step|, more
    // than its rounding error), and every quotient fits 32 bits once a step is neither 0 nor -1.
    if (uint32_t(stepX) + 1u > 1u && uint32_t(stepY) + 1u > 1u) {
        // _mm_set_pd takes the high lane first, so the X quotient ends up in lane 0 and the
        // shuffle brings Y down from lane 1.
        const __m128i q = _mm_cvttpd_epi32(
            _mm_div_pd(_mm_set1_pd(double(time)), _mm_set_pd(double(stepY), double(stepX))));
        x = WrapAdd(homeX, _mm_cvtsi128_si32(q));
        y = WrapAdd(homeY, _mm_cvtsi128_si32(_mm_shuffle_epi32(q, 1)));
    } else {
        x = WrapAdd(homeX, SafeDivide(time, stepX));
        y = WrapAdd(homeY, SafeDivide(time, stepY));
    }
    ApplyZoomDriftBounce();
}

// The angle turned is the distance travelled over the circumference, so with equal stepX a wider
// orbit turns more slowly. Home is not read here: the path runs around the map's centre.
void ScatterParticle::MoveOrbit(int32_t time)
{
    const ScatterMap& m = *Scatter();
    const double d = stepX != 0 ? double(time) / double(stepX) : 0.0;
    // 64-bit products: a large radius at a large radius scale would wrap in 32 bits.
    const int32_t r = int32_t((int64_t(orbitRadius) * int64_t(m.orbitRadiusScale)) >> 12);
    float c = float(float(orbitRadius) * m.orbitPathScale);
    c = float(double(c) * 6.28318530718);
    // A zero radius or path scale would make the division below one by zero.
    if (c == 0.0f)
        c = 1.0f;
    const int32_t angle = WrapAdd(stepY, TruncToInt32(23592960.0 * d / double(c)));
    const int32_t cosine = SineAt88(gSineTable.value, WrapModulo(WrapAdd(angle, kQuarterTurn88), kFullTurn88));
    const int32_t sine = SineAt88(gSineTable.value, WrapModulo(angle, kFullTurn88));
    x = WrapAdd(int32_t(((int64_t(cosine >> 5) * r) >> 11)), m.centreX);
    int32_t dy = int32_t((int64_t(sine >> 5) * r) >> 11);
    // Only the vertical offset is halved; centreY itself stays put.
    if (m.fieldRendering)
        dy >>= 1;
    y = WrapAdd(dy, m.centreY);
    ApplyZoomDriftBounce();
}

namespace {

// Reflection at 0 and at range until inside; nothing on an axis without a positive range.
inline int32_t Bounce(int32_t v, int32_t range)
{
    if (range <= 0 || (v >= 0 && v <= range))
        return v;
    if (range <= INT32_MAX / 2) {
        // The period fits 32 bits: no 64-bit remainder.
        const int32_t period = 2 * range;
        // For range 100 the period is 200: 130 folds to 70, 250 to 50, and -30 becomes 170 and
        // then 30.
        int32_t m = v % period;
        if (m < 0)
            m += period;
        return m > range ? period - m : m;
    }
    const int64_t period = 2 * int64_t(range);
    int64_t m = int64_t(v) % period;
    if (m < 0)
        m += period;
    if (m > range)
        m = period - m;
    return int32_t(m);
}

}  // namespace

// Last step of both motions, and its order matters: drift follows the zoom and so is not scaled by
// it, and the bounce comes last so that neither can leave the particle outside the range.
void ScatterParticle::ApplyZoomDriftBounce()
{
    const ScatterMap& m = *Scatter();
    // Scales the distance from the origin and lays it off from the target: zoom 2, origin 1000 and
    // target 5000 take 1300 to 5600. A zoom of exactly 1 skips the shift to the target as well.
    if (m.zoom != 1.0f) {
        x = WrapAdd(TruncToInt32(float(WrapSub(x, m.zoomOriginX)) * m.zoom), m.zoomTargetX);
        y = WrapAdd(TruncToInt32(float(WrapSub(y, m.zoomOriginY)) * m.zoom), m.zoomTargetY);
    }
    if (driftStepX != 0)
        x = WrapAdd(x, SafeDivide(m.drift, driftStepX));
    if (driftStepY != 0)
        y = WrapAdd(y, SafeDivide(m.drift, driftStepY));
    if (m.bounce) {
        // The range leaves room for the cell, so its far edge stays in the frame too.
        x = Bounce(x, m.frameWidth - m.cellWidth);
        y = Bounce(y, m.frameHeight - m.cellHeight);
    }
}

bool ScatterParticle::IsVisible() const
{
    const ScatterMap& m = *Scatter();
    if (!m.gatherTest)
        return true;
    // An axis is crossed when the current and home positions lie on different sides of the centre,
    // as with centre 10000, home 4000 and x 12000. A step of 1280000 or more counts as crossed
    // wherever the particle is.
    const bool crossedX = (WrapSub(x, m.centreX) < 0) != (WrapSub(homeX, m.centreX) < 0) || stepX >= 1280000;
    const bool crossedY = (WrapSub(y, m.centreY) < 0) != (WrapSub(homeY, m.centreY) < 0) || stepY >= 1280000;
    return !(crossedX && crossedY);
}
