// Coverage-weighted sums of source pixels for the motion blur's area sampling: premultiplied red,
// green and blue, coverage-weighted alpha, the covered area and the alpha weight (coverage x alpha,
// the divisor of the colours). Row units count 256 per whole source pixel (sums along one source
// row), area units 65536. Divisions by 255 are multiplications by 32897 (2^23 / 255 rounded up) or
// 65794 (257 x 256 + 2) and shifts; every per-pixel product stays below 2^32. The field type is
// 32 bits for the sums of one row of a box and 64 bits for a pixel's whole sum, which may gather
// sixteen boxes of up to 300 x 300 source pixels.
#pragma once
#include <cstdint>

// What a pixel of alpha A adds to a sum's alpha and its alpha weight for the part of it covered:
// a corner's a in area units (0..65536), an edge's a of 0..256 across the whole pixel.
struct AlphaShare {
    uint32_t alpha;
    uint32_t weight;
};
inline AlphaShare CornerShare(uint32_t A, uint32_t a)
{
    return A == 255u ? AlphaShare{a, a} : AlphaShare{(A * a * 257u) >> 16, (A * a) >> 8};
}
inline AlphaShare EdgeShare(uint32_t A, uint32_t a)
{
    return A == 255u ? AlphaShare{a * 256u, a * 256u} : AlphaShare{(A * a * 65794u) >> 16, A * a};
}

template <class T>
struct CoverageSumOf {
    T red = 0;
    T green = 0;
    T blue = 0;
    T alphaSum = 0;
    T area = 0;
    T alphaWeight = 0;

    void Clear() { red = green = blue = alphaSum = area = alphaWeight = 0; }

    // A whole pixel, row units.
    void AddRowPixel(uint32_t p)
    {
        const uint32_t A = p >> 24;
        alphaSum += (A * 8421632u) >> 23;
        if (A != 0) {
            const uint32_t w = A * 32897u;
            red += (((p >> 16) & 255u) * w) >> 23;
            green += (((p >> 8) & 255u) * w) >> 23;
            blue += ((p & 255u) * w) >> 23;
        }
        alphaWeight += A;
        area += 256u;
    }
    // a of 0..256 of a pixel, row units.
    void AddRowPixelPart(uint32_t p, uint32_t a)
    {
        const uint32_t A = p >> 24;
        alphaSum += (a * 32897u * A) >> 23;
        const uint32_t b = (a * A) >> 8;
        if (b != 0) {
            const uint32_t w = b * 32897u;
            red += (((p >> 16) & 255u) * w) >> 23;
            green += (((p >> 8) & 255u) * w) >> 23;
            blue += ((p & 255u) * w) >> 23;
        }
        alphaWeight += b;
        area += a;
    }
    // A whole pixel, area units.
    void AddAreaPixel(uint32_t p)
    {
        const uint32_t A = p >> 24;
        if (A == 255u) {
            alphaSum += 65536u;
            red += (((p >> 16) & 255u) * 65794u) >> 8;
            green += (((p >> 8) & 255u) * 65794u) >> 8;
            blue += ((p & 255u) * 65794u) >> 8;
            alphaWeight += 65536u;
        } else {
            alphaSum += (A * 65794u) >> 8;
            const uint32_t w = A * 65792u;
            red += (((p >> 16) & 255u) * w) >> 16;
            green += (((p >> 8) & 255u) * w) >> 16;
            blue += ((p & 255u) * w) >> 16;
            alphaWeight += A * 256u;
        }
        area += 65536u;
    }
    // a of 0..256 across a whole pixel along the other axis: area weight a x 256.
    void AddAreaPixelEdge(uint32_t p, uint32_t a)
    {
        const AlphaShare share = EdgeShare(p >> 24, a);
        alphaSum += share.alpha;
        const uint32_t b = share.weight;
        if (b != 0) {
            const uint32_t w = b * 257u;
            red += (((p >> 16) & 255u) * w) >> 16;
            green += (((p >> 8) & 255u) * w) >> 16;
            blue += ((p & 255u) * w) >> 16;
        }
        alphaWeight += b;
        area += a * 256u;
    }
    // a of 0..65536 of a pixel, area units.
    void AddAreaPixelCorner(uint32_t p, uint32_t a)
    {
        const AlphaShare share = CornerShare(p >> 24, a);
        alphaSum += share.alpha;
        const uint32_t b = share.weight;
        const uint32_t w = b * 257u;
        red += (((p >> 16) & 255u) * w) >> 16;
        green += (((p >> 8) & 255u) * w) >> 16;
        blue += ((p & 255u) * w) >> 16;
        alphaWeight += b;
        area += a;
    }

    template <class U>
    void Add(const CoverageSumOf<U>& s)
    {
        red += s.red;
        green += s.green;
        blue += s.blue;
        alphaSum += s.alphaSum;
        area += s.area;
        alphaWeight += s.alphaWeight;
    }
    // Each field x coverage >> 8: a row-unit sum of a partly covered row.
    template <class U>
    void AddScaled(const CoverageSumOf<U>& s, uint32_t coverage)
    {
        red += (uint64_t(s.red) * coverage) >> 8;
        green += (uint64_t(s.green) * coverage) >> 8;
        blue += (uint64_t(s.blue) * coverage) >> 8;
        alphaSum += (uint64_t(s.alphaSum) * coverage) >> 8;
        area += (uint64_t(s.area) * coverage) >> 8;
        alphaWeight += (uint64_t(s.alphaWeight) * coverage) >> 8;
    }
    // Row units into area units.
    template <class U>
    void AddTimes256(const CoverageSumOf<U>& s)
    {
        red += uint64_t(s.red) << 8;
        green += uint64_t(s.green) << 8;
        blue += uint64_t(s.blue) << 8;
        alphaSum += uint64_t(s.alphaSum) << 8;
        area += uint64_t(s.area) << 8;
        alphaWeight += uint64_t(s.alphaWeight) << 8;
    }
};

typedef CoverageSumOf<uint64_t> CoverageSum;
typedef CoverageSumOf<uint32_t> RowCoverageSum;
