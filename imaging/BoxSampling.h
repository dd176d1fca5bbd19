// Area sampling of a source box in 24.8 fixed point, the steps the quad samplers of the
// distortions and of the curved-surface mappings share: which pixels a span covers and by how
// much, a box widened to about one pixel, weighted sums of rows, and those sums as a pixel.
// The lane forms of these steps are in BoxSamplingLanes.h.
#pragma once
#include <cstdint>

// The pixels k0 .. k1 that a span [p, p + e) covers and the first and last one's weights (only
// `first` when k0 == k1); the pixels between weigh 256.
struct SpanCoverage {
    int32_t k0, k1;
    int32_t first, last;
};

inline SpanCoverage CoverageOf(int32_t p, int32_t e)
{
    SpanCoverage c;
    const int32_t end = p + e;
    c.k0 = p >> 8;
    c.k1 = end >> 8;
    if (c.k0 == c.k1) {
        c.first = (end & 255) - (p & 255);
        c.last = c.first;
    } else {
        c.first = 256 - (p & 255);
        c.last = end & 255;
    }
    return c;
}

inline int32_t WeightAt(const SpanCoverage& c, int32_t k)
{
    return k == c.k0 ? c.first : (k == c.k1 ? c.last : 256);
}

// Widens an extent below a pixel to about one: half the shortfall backwards where there is room
// before lo, half forwards where the widened end stays before limit. Without branches: a gentle
// warp's extents fall either side of 256 at random. A pad of 0 (an extent of a pixel or more)
// changes nothing, and growing backwards keeps lo + ext.
inline void BalanceSpan(int32_t* lo, int32_t* ext, int32_t limit)
{
    const int32_t lo0 = *lo;
    const int32_t ext0 = *ext;
    const int32_t pad = (256 - (ext0 < 256 ? ext0 : 256)) >> 1;
    const int32_t back = lo0 >= pad ? pad : 0;
    // In 64 bits: a box ending just under 2^31 must not wrap round to a place inside.
    const int32_t forward = int64_t(lo0) + ext0 + pad < limit ? pad : 0;
    *lo = lo0 - back;
    *ext = ext0 + back + forward;
}

// A pixel's B, G, R and A under weight into sums.
inline void AddWeightedPixel(uint64_t sums[4], uint32_t pixel, uint64_t weight)
{
    for (int k = 0; k < 4; ++k)
        sums[k] += uint64_t((pixel >> (8 * k)) & 255u) * weight;
}

// total: the sums of rows from .. to of a box whose rows' coverage is `rows`, each row's sums
// scaled by its weight and floored. rowSums(r, sums) fills row r's sums, or returns false to pass
// the row by.
template <class RowSums>
inline void SumWeightedRows(const SpanCoverage& rows, int32_t from, int32_t to, uint64_t total[4], RowSums rowSums)
{
    total[0] = total[1] = total[2] = total[3] = 0;
    for (int32_t r = from; r <= to; ++r) {
        const int32_t weight = WeightAt(rows, r);
        if (weight <= 0)
            continue;
        uint64_t sums[4];
        if (!rowSums(r, sums))
            continue;
        for (int k = 0; k < 4; ++k)
            total[k] += (sums[k] * uint64_t(weight)) >> 8;
    }
}

// NormalizeSample over sums and totals of any size: the same bytes wherever those fit 32 bits.
void NormalizeWideSample(uint32_t* out, const uint64_t sums[4], uint64_t total);

// A box w x h (both above 0) partly off the source, its sums from the part on it: colour over
// the covered area, alpha over the whole box, so a box half off is half transparent.
uint32_t NormalizeEdgeSums(const uint64_t total[4], int32_t w, int32_t h, uint64_t coveredArea);
