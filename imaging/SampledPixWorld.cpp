/*
 * Reads colours from a source image at fractional 24.8 positions by blending the four pixels
 * around each one. Init, run by both constructors that take a source, clamps the limits and builds
 * the row table the samplers index, so bilinear sampling of real pixels needs a mode other than 0
 * and ok set. SampleBilinear checks the position against the limits and treats the edges itself,
 * while SampleBilinearFast goes straight to the table. Both share WeightsFor and Blend.
 */
#include "imaging/SampledPixWorld.h"

#include <algorithm>
#include <new>

namespace {

// Weights of the four neighbours in 1/256; they sum to exactly 256.
struct BilinearWeights {
    uint32_t w00, w01, w10, w11;
};

inline BilinearWeights WeightsFor(int32_t h, int32_t v)
{
    const uint32_t fx = uint32_t(h) & 255u;
    const uint32_t fy = uint32_t(v) & 255u;
    BilinearWeights w;
    w.w11 = (fx * fy) >> 8;
    // Equals (256 - fx) * (256 - fy) / 256 rounded down, so it cannot end below zero although the
    // type is unsigned. With fx = fy = 255, w11 is 254, w00 is 0 and the other two are 1.
    w.w00 = 256u - fx - fy + w.w11;
    w.w01 = fx - w.w11;
    w.w10 = fy - w.w11;
    return w;
}

inline uint32_t Blend(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, const BilinearWeights& w)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t sum = ((p00 >> shift) & 255u) * w.w00 + ((p01 >> shift) & 255u) * w.w01 +
                             ((p10 >> shift) & 255u) * w.w10 + ((p11 >> shift) & 255u) * w.w11;
        // With weights summing to 256, sum is at most 255 * 256 = 65280, so the shifted value fits
        // a byte and cannot spill into the next channel.
        result |= (sum >> 8) << shift;
    }
    return result;
}

inline uint32_t Clear(uint32_t pixel)
{
    return pixel & 0x00FFFFFFu;
}

} // namespace

SampledPixWorld::SampledPixWorld() : PixWorld() {}

SampledPixWorld::SampledPixWorld(const PixWorld& source, uint8_t edge, uint8_t mode) : PixWorld(source)
{
    Init(source.Height(), source.Width(), edge, mode);
}

SampledPixWorld::SampledPixWorld(const PixWorld& source, int32_t height, int32_t width, uint8_t edge,
                                 uint8_t mode)
    : PixWorld(source)
{
    Init(height, width, edge, mode);
}

SampledPixWorld::~SampledPixWorld()
{
    delete[] rowTable;
    rowTable = nullptr;
}

void SampledPixWorld::Init(int32_t height, int32_t width, uint8_t edge, uint8_t mode)
{
    // Samplers index the row table and the rows with these limits: never beyond the source.
    const int32_t rows = HasPixels() ? std::max(Height(), 0) : 0;
    const int32_t columns = HasPixels() ? std::max(Width(), 0) : 0;
    // A negative request becomes 0, and a zero limit makes the checked samplers return before they
    // touch the row table.
    sampleHeight = std::clamp(height, int32_t(0), rows);
    sampleWidth = std::clamp(width, int32_t(0), columns);
    edgeMode = edge;
    sampleMode = mode;
    sampleHeight256 = sampleHeight * 256;
    sampleWidth256 = sampleWidth * 256;
    ok = 1;
    rowTable = nullptr;
    // ok stays 1 on this path although there is no table.
    if (mode == kAreaSampling || !HasPixels())
        return;
    // One entry per row of the source, whatever the limits.
    const int32_t count = std::max(Height(), 0);
    rowTable = new (std::nothrow) uint32_t*[count > 0 ? count : 1];
    if (rowTable == nullptr) {
        ok = 0;
        return;
    }
    for (int32_t r = 0; r < count; ++r)
        rowTable[r] = PixelRow(r);
}

void SampledPixWorld::SampleBilinear(const int32_t position[2], uint32_t* out) const
{
    const int32_t v = position[0];
    const int32_t h = position[1];
    // The shift rounds down, so it agrees with the fraction taken by the low byte: v = -64 gives
    // r0 = -1 and fraction 192.
    const int32_t r0 = v >> 8, r1 = r0 + 1;
    const int32_t c0 = h >> 8, c1 = c0 + 1;
    const int32_t rows = sampleHeight, columns = sampleWidth;

    // Wholly outside: no neighbour of the 2 x 2 block lies inside. At exactly -256 the block still
    // holds the first column or row, so the sample straddles the edge (its colour at alpha 0).
    if (rows <= 0 || columns <= 0 || c1 < 0 || c0 >= columns || r1 < 0 || r0 >= rows) {
        *out = 0;
        return;
    }
    const BilinearWeights w = WeightsFor(h, v);
    if (r0 >= 0 && r1 < rows && c0 >= 0 && c1 < columns) {
        const uint32_t* a = rowTable[r0];
        const uint32_t* b = rowTable[r1];
        *out = Blend(a[c0], a[c1], b[c0], b[c1], w);
        return;
    }

    // Straddling an edge: outside neighbours borrow the nearest inside neighbour's colour at alpha 0.
    uint32_t p00, p01, p10, p11;
    // Here c1 is 0, and both corners of this side are settled too. p01 comes first because p11 may
    // borrow from it. At h = -64, v = 0 an opaque pixel keeps its colour while alpha drops from
    // 255 to 191.
    if (c0 < 0) {
        p01 = r0 >= 0 ? rowTable[r0][c1] : Clear(rowTable[r1][c1]);
        p11 = r1 < rows ? rowTable[r1][c1] : Clear(p01);
        p00 = Clear(p01);
        p10 = Clear(p11);
    } else if (c1 >= columns) {
        p00 = r0 >= 0 ? rowTable[r0][c0] : Clear(rowTable[r1][c0]);
        p10 = r1 < rows ? rowTable[r1][c0] : Clear(p00);
        p01 = Clear(p00);
        p11 = Clear(p10);
    } else if (r0 < 0) {
        p10 = rowTable[r1][c0];
        p11 = rowTable[r1][c1];
        p00 = Clear(p10);
        p01 = Clear(p11);
    } else {
        p00 = rowTable[r0][c0];
        p01 = rowTable[r0][c1];
        p10 = Clear(p00);
        p11 = Clear(p01);
    }
    *out = Blend(p00, p01, p10, p11, w);
}

void SampledPixWorld::SampleBilinearFast(int32_t h, int32_t v, uint32_t* out) const
{
    // Row r0 + 1 and column c0 + 1 are read even when their weight is 0, so a position exactly on
    // the last row or column is already out of range.
    const int32_t r0 = v >> 8;
    const int32_t c0 = h >> 8;
    const uint32_t* a = rowTable[r0];
    const uint32_t* b = rowTable[r0 + 1];
    *out = Blend(a[c0], a[c0 + 1], b[c0], b[c0 + 1], WeightsFor(h, v));
}
