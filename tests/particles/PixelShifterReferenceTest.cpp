// The pixel shifter kept whole as a slow reference: the walk, the draws and the swaps one visit at
// a time through the thread's generator. The product's shifter must leave the same pixels and the
// same generator state for random images, rectangles, centres, modes, seeds and fields.
#include "imaging/ReferenceRandom.h"
#include "particles/ParticleMath.h"
#include "particles/PixelShifter.h"
#include "tests/support/GuardedMemory.h"
#include "tests/support/PixWorldHelpers.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace particle_math;

namespace {

// Shift turns its arguments into an inclusive rectangle and scaled ranges, then Walk calls Visit
// pixel by pixel. Visit draws, picks a target and passes it to Finish, which swaps the two pixels
// in place. Later visits therefore see earlier swaps, and a visit uses one to three draws, so
// visiting order and draw order are both part of the result. The tests run it beside PixelShifter
// on copies of one picture. Set `field` before calling Shift.
struct SlowShifter {
    int32_t minX = 0, minY = 0, maxX = -1, maxY = -1;
    int32_t moveThreshold = 0, moveRange = 0, halfRange = 0, halfRangeY = 0;
    double sine = 0.0, cosine = 1.0, rangeScale = 0.0, rangeScaleY = 0.0;
    Point centre = {0, 0};
    bool field = false;

    // Targets still outside after reflection are clamped to the edge here. A swap only permutes
    // pixels, so no colour is lost or duplicated.
    void Finish(int32_t x, int32_t y, int64_t nx, int64_t ny, PixWorld& image) const
    {
        nx = std::min<int64_t>(std::max<int64_t>(nx, minX), maxX);
        ny = std::min<int64_t>(std::max<int64_t>(ny, minY), maxY);
        uint32_t* a = image.PixelRow(y) + x;
        uint32_t* b = image.PixelRow(int32_t(ny)) + nx;
        std::swap(*a, *b);
    }

    // Each crossing mirrors both coordinates, not just the one that crossed. In a 0..9 square (12,
    // 11) becomes (6, 7), but (12, 5) becomes (6, 13), then (12, 5) again, and Finish clamps it to
    // (9, 5). A target that is off only in y is left for Finish.
    void ReflectPairs(int64_t& nx, int64_t& ny) const
    {
        if (nx >= minX && nx <= maxX && (ny < minY || ny > maxY))
            return;
        if (nx > maxX) {
            nx = 2 * int64_t(maxX) - nx;
            ny = 2 * int64_t(maxY) - ny;
        }
        if (nx < minX) {
            nx = 2 * int64_t(minX) - nx;
            ny = 2 * int64_t(minY) - ny;
        }
        if (ny > maxY) {
            nx = 2 * int64_t(maxX) - nx;
            ny = 2 * int64_t(maxY) - ny;
        }
        if (ny < minY) {
            nx = 2 * int64_t(minX) - nx;
            ny = 2 * int64_t(minY) - ny;
        }
    }

    void Visit(uint8_t mode, int32_t x, int32_t y, PixWorld& image) const
    {
        // This draw is taken on every visit, moved or not. At fraction 1.0 the threshold is 32767,
        // so a draw of 32767 still leaves the pixel alone.
        if (NextReferenceRandom() >= moveThreshold)
            return;
        if (mode == 0) {
            // Horizontal draw first, then vertical; separate statements fix that order. With
            // moveRange 10, a draw of 0 gives -5 and 16384 gives 5 - 5 = 0.
            const int64_t dx = int64_t(TruncToInt32(double(NextReferenceRandom()) * rangeScale)) - halfRange;
            const int64_t dy = int64_t(TruncToInt32(double(NextReferenceRandom()) * rangeScaleY)) - halfRangeY;
            int64_t nx = x + dx, ny = y + dy;
            // Here each axis reflects alone, at the upper edge and then the lower. For 0..9, 30
            // goes to -12, then 12, and is clamped to 9; -30 goes to 30 and also ends at 9.
            if (nx > maxX)
                nx = 2 * int64_t(maxX) - nx;
            if (nx < minX)
                nx = 2 * int64_t(minX) - nx;
            if (ny > maxY)
                ny = 2 * int64_t(maxY) - ny;
            if (ny < minY)
                ny = 2 * int64_t(minY) - ny;
            Finish(x, y, nx, ny, image);
            return;
        }
        const double t = double(NextReferenceRandom()) * rangeScale - double(halfRange);
        int64_t nx, ny;
        if (mode == 1) {
            nx = x + int64_t(TruncToInt32(t * cosine));
            ny = y + int64_t(TruncToInt32(t * sine));
        } else {
            // Modes other than 0 and 1 move along the line through the centre. For one field vy is
            // doubled before the length is taken, so the vector is normalised with it, whereas
            // mode 1 doubles the sine alone.
            const double vx = double(x) - double(centre.h);
            double vy = double(y) - double(centre.v);
            if (field)
                vy *= 2.0;
            double len = std::sqrt(vx * vx + vy * vy);
            // At the centre itself vx and vy are 0; the floor makes the offset 0 instead of 0/0.
            if (len < 0.00001)
                len = 0.00001;
            nx = x + int64_t(TruncToInt32(t * vx / len));
            ny = y + int64_t(TruncToInt32(t * vy / len));
        }
        ReflectPairs(nx, ny);
        Finish(x, y, nx, ny, image);
    }

    // Today's walk, as it was written: far strips, L-shaped bands, then the core.
    template <class V>
    static void Walk(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Point c, V visit)
    {
        const int32_t W = x1 - x0 + 1;
        const int32_t H = y1 - y0 + 1;
        // Smaller rectangles get no visits and no draws, though Shift has already seeded the
        // generator.
        if (W < 2 || H < 3)
            return;
        auto inside = [&](int32_t x, int32_t y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
        auto at = [&](int32_t x, int32_t y) {
            // Strips and bands can run outside the rectangle; skipping here also skips the draws.
            if (inside(x, y))
                visit(x, y);
        };
        // The lower limit is 1 whatever x0 is. With x0 = 5 and a centre at 0, cx is 1 and ax is
        // -4, so w2 exceeds W and the `inside` tests matter.
        const int32_t cx = std::min(std::max(int32_t(c.h), int32_t(1)), x1 - 1);
        const int32_t cy = std::min(std::max(int32_t(c.v), int32_t(1)), y1 - 1);
        const int32_t midX = (x0 + x1 + 1) / 2;
        const int32_t midY = (y0 + y1 + 1) / 2;
        const int32_t ax = std::min(cx - x0, x1 - cx);
        const int32_t ay = std::min(cy - y0, y1 - cy);
        const bool left = cx < midX;
        const bool top = cy < midY;
        const int32_t mx = left ? cx + ax : cx - ax;
        const int32_t my = top ? cy + ay : cy - ay;
        // The core spans 2 * ax + 1 columns, so w2 is one more than the columns beyond it. For
        // 0..9 square and centre (3, 4), the core is columns 0..6 and rows 0..8, w2 = 4, h2 = 2
        // and e = 2: columns 9 and 8 are strips, then two bands take columns 7 and 6 with rows 9
        // and 8. Column 6 and row 8 are visited again by the core.
        const int32_t w2 = W - 2 * ax;
        const int32_t h2 = H - 2 * ay;
        const int32_t e = w2 > h2 ? w2 - h2 : h2 - w2;
        if (h2 > w2) {
            for (int32_t i = 0; i < e; ++i) {
                const int32_t row = top ? y1 - i : y0 + i;
                if (row < y0 || row > y1)
                    break;
                // Pairs close in from both ends. With an odd width the middle column is not
                // reached: 0..8 has midX 4, so k stops at 3.
                for (int32_t k = 0; x0 + k < midX; ++k) {
                    at(x0 + k, row);
                    at(x1 - k, row);
                }
            }
        } else {
            for (int32_t i = 0; i < e; ++i) {
                const int32_t column = left ? x1 - i : x0 + i;
                if (column < x0 || column > x1)
                    break;
                for (int32_t k = 0; y0 + k < midY; ++k) {
                    at(column, y0 + k);
                    at(column, y1 - k);
                }
            }
        }
        const int32_t sx = left ? -1 : 1;
        const int32_t sy = top ? -1 : 1;
        int32_t px = left ? x1 : x0;
        const int32_t qx = left ? x0 : x1;
        int32_t py = top ? y1 : y0;
        const int32_t qy = top ? y0 : y1;
        if (h2 > w2)
            py += sy * e;
        else
            px += sx * e;
        const int32_t bands = std::min(w2, h2);
        for (int32_t band = 0; band < bands; ++band) {
            {
                int32_t a = px, b = qx;
                const int32_t stop = (px + qx + 1) / 2;
                // The closing pair is visited after the loop, so middle pixels can be visited
                // twice, with fresh draws: from 6 to 0 both ends meet at 3.
                while (a != stop && inside(a, py) && inside(b, py)) {
                    at(a, py);
                    at(b, py);
                    a += sx;
                    b -= sx;
                }
                at(a, py);
                at(b, py);
            }
            {
                // Starts one past the corner, which the row above has covered, while `stop` still
                // counts from py. From py = 9 to qy = 0 the rows are 8, 0, 7, 1, 6, 2, 5, 3, and
                // row 4 gets no visit from this arm.
                int32_t cc = py + sy, d = qy;
                const int32_t stop = (py + qy + 1) / 2;
                while (cc != stop && inside(px, cc) && inside(px, d)) {
                    at(px, cc);
                    at(px, d);
                    cc += sy;
                    d -= sy;
                }
                at(px, cc);
                at(px, d);
            }
            py += sy;
            px += sx;
        }
        const int32_t L = left ? x0 : mx;
        const int32_t R = left ? mx : x1;
        const int32_t T = top ? y0 : my;
        const int32_t B = top ? my : y1;
        // One quadrant is walked and mirrored into four. On the centre lines the mirrors coincide,
        // so the centre pixel is visited four times.
        for (int32_t y = T; y <= cy; ++y) {
            const int32_t y2 = B - (y - T);
            for (int32_t x = L; x <= cx; ++x) {
                const int32_t x2 = R - (x - L);
                at(x, y);
                at(x, y2);
                at(x2, y);
                at(x2, y2);
            }
        }
    }

    void Shift(PixWorld& image, Rect bounds, double fraction, double distance, double direction, Point c,
               uint8_t mode, int32_t seed)
    {
        // Returns before seeding, so the generator keeps its earlier state.
        if (distance == 0.0 || fraction == 0.0)
            return;
        moveThreshold = TruncToInt32(32767.0 * fraction);
        minX = std::max<int32_t>(bounds.left, 0);
        minY = std::max<int32_t>(bounds.top, 0);
        maxX = std::min<int32_t>(int16_t(image.Width()), bounds.right) - 1;
        maxY = std::min<int32_t>(int16_t(image.Height()), bounds.bottom) - 1;
        centre = c;
        // Seeding comes before the pixel and size checks, so the state changes even when nothing
        // is visited.
        SeedReferenceRandom(seed);
        const int32_t width = maxX - minX + 1;
        // Both axes scale from the width: 720 * 0.08 = 57.6 gives a range of 57 and a half of 28.
        // A negative distance gives negative ranges.
        moveRange = TruncToInt32(double(width) * distance);
        halfRange = moveRange / 2;
        // Multiplying by the reciprocal can round differently from dividing by 32767, and one bit
        // may change a truncated offset.
        rangeScale = double(moveRange) * (1.0 / 32767.0);
        halfRangeY = halfRange;
        rangeScaleY = rangeScale;
        if (field) {
            halfRangeY = WrapAdd(halfRangeY, halfRangeY);
            rangeScaleY *= 2.0;
        }
        sine = std::sin(direction);
        cosine = std::cos(direction);
        if (field)
            sine *= 2.0;
        if (!image.HasPixels())
            return;
        Walk(minX, minY, maxX, maxY, centre, [&](int32_t x, int32_t y) { Visit(mode, x, y, image); });
    }
};

void FillRandom(PixWorld& w, ReferenceRandom& r)
{
    // Shifts of 17, 2 and 0 spread three 15-bit draws over all 32 bits, alpha included.
    for (int y = 0; y < w.Height(); ++y)
        for (int x = 0; x < w.Width(); ++x)
            w.PixelRow(y)[x] = uint32_t(r.Next()) << 17 ^ uint32_t(r.Next()) << 2 ^ uint32_t(r.Next());
}

struct ShiftCase {
    int w, h;
    Rect bounds;
    double fraction, distance, direction;
    Point centre;
    uint8_t mode;
    int32_t seed;
    bool field;
    bool bottomUp;
};

// The product's shift against the slow one on the same picture; the thread generator's state
// after both must be the same too.
void ExpectSameShift(const ShiftCase& c)
{
    TestHost host;
    host.fieldRendering = c.field;
    GuardedWorld fast(c.w, c.h, c.bottomUp, kGuardAfter);
    GuardedWorld slow(c.w, c.h, c.bottomUp, kGuardBefore);
    ReferenceRandom fill(uint32_t(c.seed) * 7u + uint32_t(c.w));
    FillRandom(fast.World(), fill);
    // Copied rather than filled again, so both start from identical pixels.
    slow.World().CopyFrom(fast.World());
    // Both runs start from the same state, so the states stay comparable even if a shift returns
    // before seeding.
    SeedReferenceRandom(4321);
    SlowShifter reference;
    reference.field = c.field;
    reference.Shift(slow.World(), c.bounds, c.fraction, c.distance, c.direction, c.centre, c.mode, c.seed);
    // Saved now because the second run uses the same thread generator. Comparing states catches a
    // missing or extra draw that the pixels might not show.
    const uint32_t slowState = ThreadReferenceRandom().state;
    SeedReferenceRandom(4321);
    PixelShifter(&host, c.bounds).Shift(fast.World(), c.fraction, c.distance, c.direction, c.centre, c.mode, c.seed);
    EXPECT_EQ(ThreadReferenceRandom().state, slowState);
    EXPECT_EQ(pixworld_test::Pixels(fast.World()), pixworld_test::Pixels(slow.World()));
}

std::string Describe(const ShiftCase& c)
{
    char text[200];
    std::snprintf(text, sizeof text, "%dx%d bounds %d,%d,%d,%d f %.3f d %.3f dir %.3f centre %d,%d mode %d seed %d%s%s",
                  c.w, c.h, c.bounds.left, c.bounds.top, c.bounds.right, c.bounds.bottom, c.fraction, c.distance,
                  c.direction, c.centre.h, c.centre.v, c.mode, c.seed, c.field ? " field" : "",
                  c.bottomUp ? " bottom-up" : "");
    return text;
}

}  // namespace

TEST(PixelShifterReference, EdgeSizesAndCentres)
{
    // Width, then height. 9x2 and 1x7 are below Walk's minimum, so only the seeding should show.
    const int sizes[][2] = {{2, 3}, {3, 3}, {5, 3}, {3, 5}, {2, 9}, {9, 2}, {1, 7}, {17, 4}, {4, 17}, {33, 32}, {64, 7}};
    const Point centres[] = {{0, 0}, {1, 1}, {-40, 90}, {3, 2}, {500, -3}, {16, 16}};
    int seed = 1;
    for (const auto& s : sizes)
        for (const Point& centre : centres)
            for (uint8_t mode : {0, 1, 2, 3})
                for (bool field : {false, true}) {
                    // Braced initialisers evaluate left to right, so `seed & 1` sees the
                    // incremented value: seed 1 is not bottom-up, seed 2 is. Rect is given as top,
                    // left, bottom, right, and Point as v, h.
                    const ShiftCase c = {s[0],  s[1],   {0, 0, int16_t(s[1]), int16_t(s[0])}, 1.0, 0.7, 2.3, centre,
                                         mode, seed++, field, (seed & 1) != 0};
                    SCOPED_TRACE(Describe(c));
                    ExpectSameShift(c);
                }
}

TEST(PixelShifterReference, RandomPicturesRectanglesAndSettings)
{
    ReferenceRandom r(97);
    // Both ends are inclusive. The fixed seed makes the cases repeatable; adding or reordering a
    // pick changes all the later ones.
    auto pick = [&](int lo, int hi) { return lo + int(r.Next() % (hi - lo + 1)); };
    for (int i = 0; i < 160; ++i) {
        ShiftCase c;
        c.w = pick(1, 140);
        c.h = pick(1, 90);
        // Bounds that reach past the picture on any side, or lie inside it.
        c.bounds = {int16_t(pick(-4, c.h / 2)), int16_t(pick(-4, c.w / 2)), int16_t(pick(c.h / 2, c.h + 6)),
                    int16_t(pick(c.w / 2, c.w + 6))};
        const double fractions[] = {1.0, 1.0, 0.5, 0.02, 0.99999};
        c.fraction = fractions[pick(0, 4)];
        // At these widths 0.0005 truncates to a range of 0: nothing moves, yet the draws are still
        // taken.
        const double distances[] = {0.08, 0.3, 1.0, 2.5, 0.01, 0.0005};
        c.distance = distances[pick(0, 5)];
        c.direction = double(pick(0, 6283)) / 1000.0 - 1.0;
        c.centre = {int16_t(pick(-20, c.h + 20)), int16_t(pick(-20, c.w + 20))};
        c.mode = uint8_t(pick(0, 2));
        // The factor gives negative seeds that also use the high bits; 32767 * 65537 = 2147450879
        // still fits in an int.
        c.seed = pick(0, 32767) * (i % 3 == 0 ? -65537 : 1);
        c.field = pick(0, 3) == 0;
        c.bottomUp = pick(0, 1) == 0;
        SCOPED_TRACE(Describe(c));
        ExpectSameShift(c);
    }
}

TEST(PixelShifterReference, BenchSizedFrameEveryMode)
{
    for (uint8_t mode : {0, 1, 2})
        for (bool field : {false, true}) {
            // At this angle the sine is almost 0, so mode 1 moves along rows only.
            const ShiftCase c = {720, 486, {0, 0, 486, 720}, 1.0, 0.08, 3.141592653589793, {243, 360}, mode, 5,
                                 field, false};
            SCOPED_TRACE(Describe(c));
            ExpectSameShift(c);
        }
}

TEST(PixelShifterReference, MoveRangesAboutTheThirtyTwoBitBound)
{
    // Across 32 columns: 2^23 moves 2^28 pixels, the widest worked in 32 bits; a little more, 2^25,
    // and 6.7 x 10^7 (whose vertical offsets for one field pass 2^31) go through 64 bits. Either
    // side of 0.
    const double distances[] = {8388608.0, -8388608.0, 8388608.0625, 33554432.0, -33554432.0, 67000000.0};
    int seed = 3;
    for (double distance : distances)
        for (bool field : {false, true}) {
            const ShiftCase c = {32, 9, {0, 0, 9, 32}, 1.0, distance, 0.0, {4, 16}, 0, seed++, field, false};
            SCOPED_TRACE(Describe(c));
            ExpectSameShift(c);
        }
}
