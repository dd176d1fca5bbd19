// Scatters the pixels of an image in place by swaps: an ordered walk from the far edges in towards
// a centre point visits the pixels, and each visited pixel trades places with another chosen by
// the mode (a random neighbour inside a square, a point along a direction, or a point on the line
// from the centre). No colour is made or lost, and the same seed gives the same picture.
#pragma once
#include "base/HostDependent.h"
#include "imaging/PixWorld.h"

#include <algorithm>
#include <cstdint>

class PixelShifter : public HostDependent {
public:
    // bounds: the rectangle to scatter, in the image's pixel coordinates. A null host throws.
    PixelShifter(Host* host, Rect bounds);
    ~PixelShifter() override;

    // Shifts the pixels of the processing rectangle. Nothing, not even a draw, when distance or
    // fraction is 0. Seeds the thread's reference generator.
    void Shift(PixWorld& image, double fraction, double distance, double direction, Point centre, uint8_t mode,
               int32_t seed);
    // The ordered walk over the processing rectangle, one pixel move per visit.
    void ShiftInOrder(uint8_t mode, PixWorld& image);

    void SwapWithRandomNeighbour(int32_t x, int32_t y, PixWorld& image);
    void ShiftAlongDirection(int32_t x, int32_t y, PixWorld& image);
    void ShiftRadially(int32_t x, int32_t y, PixWorld& image);

    // The visit order over columns x0..x1 and rows y0..y1 (inclusive) towards centre: visit(x, y)
    // once per visit. Every visit lies inside the rectangle and every loop ends; a rectangle one
    // column wide or less than three rows high has no visit.
    template <class Visit>
    static void WalkInOrder(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Point centre, Visit visit);

    int32_t width = 0, height = 0;
    int32_t minX = 0, minY = 0, maxX = -1, maxY = -1;
    int32_t reflectMinX = 0, reflectMinY = 0, reflectMaxX = 0, reflectMaxY = 0;
    int32_t moveThreshold = 0;
    int32_t moveRange = 0;
    int32_t halfRange = 0;
    double sine = 0.0, cosine = 1.0;
    double rangeScale = 0.0;
    double rangeScaleY = 0.0;
    int32_t halfRangeY = 0;
    Point centre = {0, 0};
    uint8_t mode = 0;
    Rect bounds;
    bool fieldRendering = false;

private:
    void Finish(int32_t x, int32_t y, int64_t nx, int64_t ny, PixWorld& image);
    // The pixel a visit trades with, from the visit's draws after the first.
    // In int32_t where the move range keeps every sum within 32 bits, else in int64_t.
    template <class Coordinate>
    void NeighbourOf(int32_t x, int32_t y, int32_t drawX, int32_t drawY, Coordinate* nx, Coordinate* ny) const;
    // The move ranges whose offsets, reflections and clamps all stay within 32 bits.
    static constexpr int32_t kNarrowMoveRange = 1 << 28;
    void DirectionalTargetOf(int32_t x, int32_t y, int32_t draw, int64_t* nx, int64_t* ny) const;
    void RadialTargetOf(int32_t x, int32_t y, int32_t draw, int64_t* nx, int64_t* ny) const;
};

template <class Visit>
void PixelShifter::WalkInOrder(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Point centre, Visit visit)
{
    const int32_t W = x1 - x0 + 1;
    const int32_t H = y1 - y0 + 1;
    if (W < 2 || H < 3)
        return;
    auto inside = [&](int32_t x, int32_t y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
    auto at = [&](int32_t x, int32_t y) {
        if (inside(x, y))
            visit(x, y);
    };
    const int32_t cx = std::min(std::max(int32_t(centre.h), int32_t(1)), x1 - 1);
    const int32_t cy = std::min(std::max(int32_t(centre.v), int32_t(1)), y1 - 1);
    const int32_t midX = (x0 + x1 + 1) / 2;
    const int32_t midY = (y0 + y1 + 1) / 2;
    const int32_t ax = std::min(cx - x0, x1 - cx);
    const int32_t ay = std::min(cy - y0, y1 - cy);
    const bool left = cx < midX;
    const bool top = cy < midY;
    const int32_t mx = left ? cx + ax : cx - ax;
    const int32_t my = top ? cy + ay : cy - ay;
    const int32_t w2 = W - 2 * ax;
    const int32_t h2 = H - 2 * ay;
    const int32_t e = w2 > h2 ? w2 - h2 : h2 - w2;

    // Far strips.
    if (h2 > w2) {
        for (int32_t i = 0; i < e; ++i) {
            const int32_t row = top ? y1 - i : y0 + i;
            if (row < y0 || row > y1)
                break;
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

    // L-shaped bands.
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
            int32_t c = py + sy, d = qy;
            const int32_t stop = (py + qy + 1) / 2;
            while (c != stop && inside(px, c) && inside(px, d)) {
                at(px, c);
                at(px, d);
                c += sy;
                d -= sy;
            }
            at(px, c);
            at(px, d);
        }
        py += sy;
        px += sx;
    }

    // The core, symmetric about (cx, cy).
    const int32_t L = left ? x0 : mx;
    const int32_t R = left ? mx : x1;
    const int32_t T = top ? y0 : my;
    const int32_t B = top ? my : y1;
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
