// Today's motion blur resampler kept whole as a slow reference: the product's resampler must give
// the same bytes in mesh and quad mode, for every exponent and quality, on random sources and
// motions in, across and out of the source.
#include "effects/motionblur/MotionBlurResample.h"
#include "effects/rectangle/RectangleMapper.h"
#include "effects/shared/FixedPoint.h"
#include "effects/shared/ThrowingEffectArray.h"
#include "imaging/PixWorld.h"
#include "imaging/SampledPixWorld.h"
#include "port/TryAllocate.h"
#include "tests/effects/EffectTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace reference_blur {

class SlowMotionBlurResample {
public:
    static constexpr int32_t kMaxSamples = 17;  // 2^4 + 1

    // Mesh mode. quality 0: 2^n samples of the four corners' box; 1: 2^n intervals, each box
    // narrowed to its quarter points; 2: 2^n intervals, each box the full sweep. n 0 .. 4, at most 3
    // above quality 0. Throws paramErr for quality 3 (mesh mode has no samples for it) or n out of
    // range, the memory exception when a buffer cannot be had.
    SlowMotionBlurResample(const PixWorld* source, int32_t destinationWidth, int32_t n, uint8_t quality);
    // Quad mode. quality 0: 2^n sub-frames, each its own box; 1 and 2: 2^n + 1 sub-frames, each
    // interval's box narrowed or the full sweep; 3: one bilinear sample per sub-frame. Throws
    // paramErr for a quality above 3 or n out of range, the memory exception when a buffer, a
    // sub-frame's mapper or the sampler cannot be had.
    SlowMotionBlurResample(const PixWorld* source, int32_t destinationHeight, int32_t destinationWidth, int32_t n,
                       uint8_t quality, const FloatPoint* startQuad, const FloatPoint* endQuad);
    virtual ~SlowMotionBlurResample();

    void FreeBuffers();

    // 0 inside the source, 1 partly outside, 2 wholly outside.
    uint8_t ClassifyBox(int64_t x0, int64_t x1, int64_t y0, int64_t y1) const;
    // A box inside the source into an area-unit sum.
    void IntegrateBox(int32_t x0, int32_t x1, int32_t y0, int32_t y1, CoverageSum* sum) const;
    // A box partly outside into a zeroed sum, in row units scaled by the rows' coverage.
    void AccumulateClippedBox(int64_t x0, int64_t width, int64_t y0, int64_t height, CoverageSum* out) const;
    // The box of a class into an area-unit sum: integrated, clipped, or its area alone.
    void AddBox(const SourceBox& box, uint8_t boxClass, CoverageSum* sum) const;
    // One output pixel (replaced, not blended).
    static void ResolveCoverage(const CoverageSum& sum, uint32_t* out);

    // Mesh mode: pixels of destination row `line` over its span, the corner row below built over
    // both spans for the next row.
    void ResampleMeshRow(int32_t line, uint32_t* row, int32_t spanStart, int32_t spanEnd, int32_t nextStart,
                         int32_t nextEnd, const MeshGrid* startMesh, const MeshGrid* endMesh);
    void BuildCornerSamples(int32_t cornerRow, int32_t firstColumn, int32_t lastColumn, const MeshGrid* startMesh,
                            const MeshGrid* endMesh);
    // A box narrower or shorter than one source pixel grows about its centre to 256 or 257.
    void WidenBox(SourceBox* box, uint8_t* boxClass) const;

    // Quad mode.
    void BuildSubFrames(const FloatPoint* startQuad, const FloatPoint* endQuad);
    void ResampleQuadRow(int32_t line, uint32_t* row);

    int32_t xMin = 0;
    int32_t yMin = 0;
    int32_t xLimit = 0;
    int32_t yLimit = 0;
    int32_t rowMin = 0;
    int32_t columnMax = 0;
    int32_t rowMax = 0;
    const PixWorld* source = nullptr;
    int32_t destinationWidth = 0;
    int32_t destinationHeight = 0;
    int32_t cornerColumns = 0;
    int32_t n = 0;
    int32_t intervals = 1;
    int32_t samples = 1;
    // Mesh mode: sample k of corner column c at c x samples + k; "top" holds corner row `line`,
    // "bottom" corner row `line` + 1.
    int32_t* topH = nullptr;
    int32_t* topV = nullptr;
    int32_t* bottomH = nullptr;
    int32_t* bottomV = nullptr;
    int64_t leftMax[kMaxSamples] = {};
    int64_t leftMin[kMaxSamples] = {};
    const uint32_t** sourceRows = nullptr;  // row 0 is the top row
    uint8_t quality = 0;
    // Quad mode, per sub-frame.
    int32_t footprintWidths[kMaxSamples] = {};
    int32_t footprintHeights[kMaxSamples] = {};
    int32_t halfWidths[kMaxSamples] = {};
    int32_t halfHeights[kMaxSamples] = {};
    int64_t footprintAreas[kMaxSamples] = {};
    uint8_t topRowReady = 0;
    // The line last rendered in mesh mode: only its successor may take its bottom corner row.
    int32_t lastMeshLine = -2;
    RectangleMapper* mappers[kMaxSamples] = {};
    uint8_t anyTooLarge = 0;
    SampledPixWorld* sampler = nullptr;

    SlowMotionBlurResample(const SlowMotionBlurResample&) = delete;
    SlowMotionBlurResample& operator=(const SlowMotionBlurResample&) = delete;

private:
    void SetUpCommon(const PixWorld* source, int32_t destinationWidth, int32_t n, uint8_t quality);
    // The vertical extent of the left edge of the pixel whose left corners are at index left.
    void InitLeftEdge(int32_t left);
    void InitLeftEdgeSwept(int32_t left);
    // The footprint of sample or interval k of the pixel whose left corners are at index `left`
    // and right corners at `right` of the sample arrays.
    SourceBox MeshFootprint(int32_t k, int32_t left, int32_t right);
    void SweptXExtent(int32_t k, int32_t left, int32_t right, int64_t* x0, int64_t* x1) const;
    void SweptYExtent(int32_t k, int32_t right, int64_t* top, int64_t* bottom) const;
};

namespace {

// a / b in 32 bits whenever both fit: the resolve's divisions stay single instructions on 32-bit
// processors.
inline uint64_t Divide(uint64_t a, uint64_t b)
{
    if ((a | b) <= UINT32_MAX)
        return uint32_t(a) / uint32_t(b);
    return a / b;
}

}  // namespace

void SlowMotionBlurResample::SetUpCommon(const PixWorld* src, int32_t width, int32_t exponent, uint8_t q)
{
    if (src == nullptr || !src->HasPixels() || src->Width() <= 0 || src->Height() <= 0 || width < 0 ||
        exponent < 0 || exponent > 4 || q > 3)
        throw LException(paramErr);
    source = src;
    xMin = 0;
    yMin = 0;
    xLimit = src->Width() * 256;
    yLimit = src->Height() * 256;
    rowMin = 0;
    columnMax = src->Width() - 1;
    rowMax = src->Height() - 1;
    destinationWidth = width;
    cornerColumns = width + 1;
    n = exponent;
    quality = q;
    sourceRows = NewEffectArrayOrThrow<const uint32_t*>(src->Height());
    for (int32_t r = 0; r <= rowMax; ++r)
        sourceRows[r] = src->PixelRow(r);
}

SlowMotionBlurResample::~SlowMotionBlurResample()
{
    FreeBuffers();
}

void SlowMotionBlurResample::FreeBuffers()
{
    for (int32_t** buffer : {&topH, &topV, &bottomH, &bottomV}) {
        delete[] *buffer;
        *buffer = nullptr;
    }
    delete[] sourceRows;
    sourceRows = nullptr;
    for (RectangleMapper*& mapper : mappers) {
        delete mapper;
        mapper = nullptr;
    }
    delete sampler;
    sampler = nullptr;
}

uint8_t SlowMotionBlurResample::ClassifyBox(int64_t x0, int64_t x1, int64_t y0, int64_t y1) const
{
    if (x1 < xLimit && x0 >= xMin && y1 < yLimit && y0 >= yMin)
        return 0;
    if (x1 < xMin || x0 >= xLimit || y1 < yMin || y0 >= yLimit)
        return 2;
    return 1;
}

void SlowMotionBlurResample::IntegrateBox(int32_t x0, int32_t x1, int32_t y0, int32_t y1, CoverageSum* sum) const
{
    const int32_t c0 = x0 >> 8, c1 = x1 >> 8;
    const int32_t r0 = y0 >> 8, r1 = y1 >> 8;
    // A box within one column or row weighs that column or row by its own extent.
    const uint32_t wl = c0 == c1 ? uint32_t(x1 - x0) : 256u - uint32_t(x0 & 255);
    const uint32_t wr = uint32_t(x1 & 255);
    const uint32_t wt = r0 == r1 ? uint32_t(y1 - y0) : 256u - uint32_t(y0 & 255);
    const uint32_t wb = uint32_t(y1 & 255);
    for (int32_t r = r0; r <= r1; ++r) {
        const uint32_t* p = sourceRows[r];
        RowCoverageSum row;
        if (r == r0 || r == r1) {
            // The top and bottom rows: corners at both ends, edges between.
            const uint32_t wv = r == r0 ? wt : wb;
            row.AddAreaPixelCorner(p[c0], wl * wv);
            if (c1 != c0) {
                for (int32_t c = c0 + 1; c < c1; ++c)
                    row.AddAreaPixelEdge(p[c], wv);
                row.AddAreaPixelCorner(p[c1], wr * wv);
            }
        } else {
            row.AddAreaPixelEdge(p[c0], wl);
            if (c1 != c0) {
                for (int32_t c = c0 + 1; c < c1; ++c)
                    row.AddAreaPixel(p[c]);
                row.AddAreaPixelEdge(p[c1], wr);
            }
        }
        sum->Add(row);
    }
}

void SlowMotionBlurResample::AccumulateClippedBox(int64_t x0, int64_t w, int64_t y0, int64_t h, CoverageSum* out) const
{
    const int64_t x1 = x0 + w, y1 = y0 + h;
    const int64_t c0 = x0 >> 8, c1 = x1 >> 8;
    const int64_t r0 = y0 >> 8, r1 = y1 >> 8;
    auto vertical = [&](int64_t r) -> uint32_t {
        if (r0 == r1)
            return uint32_t(y1 - y0);
        if (r == r0)
            return 256u - uint32_t(y0 & 255);
        return r == r1 ? uint32_t(y1 & 255) : 256u;
    };
    // Rows above the source: the first weighed by its coverage, each further one whole.
    if (r0 < rowMin) {
        const int64_t lastAbove = std::min<int64_t>(r1, rowMin - 1);
        out->area += uint64_t((int64_t(vertical(r0)) * w) >> 8);
        out->area += uint64_t(w * (lastAbove - r0));
    }
    // Rows of the source: the columns left and right of it count as area, the others are added
    // with their coverage.
    const int64_t rFrom = std::max<int64_t>(r0, rowMin), rTo = std::min<int64_t>(r1, rowMax);
    const int32_t cFrom = int32_t(std::max<int64_t>(c0, 0)), cTo = int32_t(std::min<int64_t>(c1, columnMax));
    for (int64_t r = rFrom; r <= rTo; ++r) {
        const uint32_t* p = sourceRows[r];
        RowCoverageSum inner;
        for (int32_t c = cFrom; c <= cTo; ++c) {
            const uint32_t hc = c0 == c1 ? uint32_t(x1 - x0)
                                         : (c == c0 ? 256u - uint32_t(x0 & 255) : (c == c1 ? uint32_t(x1 & 255) : 256u));
            if (hc == 256u)
                inner.AddRowPixel(p[c]);
            else
                inner.AddRowPixelPart(p[c], hc);
        }
        CoverageSum row;
        row.Add(inner);
        if (c0 < 0)
            row.area += uint64_t(-x0);
        if (c1 > columnMax)
            row.area += uint64_t(256 * (c1 - columnMax - 1) + (x1 & 255));
        if (r == r0 || r == r1)
            out->AddScaled(row, vertical(r));
        else
            out->Add(row);
    }
    // Rows below the source: each whole, the box's last weighed by its coverage.
    if (r1 > rowMax) {
        const int64_t firstBelow = std::max<int64_t>(r0, rowMax + 1);
        out->area += uint64_t(w * (r1 - firstBelow));
        out->area += uint64_t((int64_t(vertical(r1)) * w) >> 8);
    }
}

void SlowMotionBlurResample::AddBox(const SourceBox& box, uint8_t boxClass, CoverageSum* sum) const
{
    if (boxClass == 0) {
        IntegrateBox(int32_t(box.x0), int32_t(box.x1), int32_t(box.y0), int32_t(box.y1), sum);
    } else if (boxClass == 1) {
        CoverageSum clipped;
        AccumulateClippedBox(box.x0, box.x1 - box.x0, box.y0, box.y1 - box.y0, &clipped);
        sum->AddTimes256(clipped);
    } else {
        sum->area += uint64_t((box.x1 - box.x0) * (box.y1 - box.y0));
    }
}

void SlowMotionBlurResample::ResolveCoverage(const CoverageSum& sum, uint32_t* out)
{
    if (sum.alphaWeight == 0) {
        *out = 0;
        return;
    }
    uint32_t r, g, b, a;
    if (sum.area <= 0xFFFFFFu) {
        r = uint32_t(Divide(sum.red * 255u, sum.alphaWeight)) & 255u;
        g = uint32_t(Divide(sum.green * 255u, sum.alphaWeight)) & 255u;
        b = uint32_t(Divide(sum.blue * 255u, sum.alphaWeight)) & 255u;
        a = uint32_t(Divide(sum.alphaSum * 255u, sum.area)) & 255u;
    } else {
        // Large sums: the divisor is divided by 255 first so that no product overflows.
        const uint64_t area = sum.area / 255u;
        if (sum.alphaWeight <= 0xFFFFFFu) {
            r = uint32_t(Divide(sum.red * 255u, sum.alphaWeight)) & 255u;
            g = uint32_t(Divide(sum.green * 255u, sum.alphaWeight)) & 255u;
            b = uint32_t(Divide(sum.blue * 255u, sum.alphaWeight)) & 255u;
        } else {
            const uint64_t weight = sum.alphaWeight / 255u;
            r = uint32_t(std::min<uint64_t>(Divide(sum.red, weight), 255u));
            g = uint32_t(std::min<uint64_t>(Divide(sum.green, weight), 255u));
            b = uint32_t(std::min<uint64_t>(Divide(sum.blue, weight), 255u));
        }
        a = uint32_t(std::min<uint64_t>(Divide(sum.alphaSum, area), 255u));
    }
    *out = a << 24 | r << 16 | g << 8 | b;
}

namespace {

inline int64_t Max4(int64_t a, int64_t b, int64_t c, int64_t d)
{
    return std::max(std::max(a, b), std::max(c, d));
}

inline int64_t Min4(int64_t a, int64_t b, int64_t c, int64_t d)
{
    return std::min(std::min(a, b), std::min(c, d));
}

// The edge at the quarter and three-quarter points between e and e2: the outer of the two.
inline int64_t QuarterMax(int64_t e, int64_t e2)
{
    const int64_t q = (e2 - e) >> 2;
    return std::max(e + q, e2 - q);
}

inline int64_t QuarterMin(int64_t e, int64_t e2)
{
    const int64_t q = (e2 - e) >> 2;
    return std::min(e + q, e2 - q);
}

}  // namespace

SlowMotionBlurResample::SlowMotionBlurResample(const PixWorld* src, int32_t width, int32_t exponent, uint8_t q)
{
    try {
        // Mesh mode writes no samples for quality 3.
        if (q > 2)
            throw LException(paramErr);
        SetUpCommon(src, width, exponent, q);
        if (quality != 0)
            n = std::min(n, 3);
        intervals = 1 << n;
        samples = (quality == 1 || quality == 2) ? intervals + 1 : intervals;
        for (int32_t** buffer : {&topH, &topV, &bottomH, &bottomV})
            *buffer = NewEffectArrayOrThrow<int32_t>(cornerColumns, samples);
    } catch (...) {
        FreeBuffers();
        throw;
    }
}

void SlowMotionBlurResample::BuildCornerSamples(int32_t r, int32_t first, int32_t last, const MeshGrid* startMesh,
                                            const MeshGrid* endMesh)
{
    const int32_t steps = 1 << n;
    // Without motion samples the end mesh is not read.
    const bool readEnd = !(n == 0 && quality == 0);
    const MeshPoint* s = startMesh->Row(r);
    const MeshPoint* e = readEnd ? endMesh->Row(r) : s;
    int32_t v[17], h[17];
    for (int32_t c = first; c <= last; ++c) {
        v[0] = s[c].v;
        h[0] = s[c].h;
        v[steps] = e[c].v;
        h[steps] = e[c].h;
        // Midpoints by repeated halving: the middle first, then the quarter points, and so on.
        for (int32_t d = steps >> 1; d >= 1; d >>= 1)
            for (int32_t k = d; k < steps; k += 2 * d) {
                v[k] = int32_t((int64_t(v[k - d]) + v[k + d]) >> 1);
                h[k] = int32_t((int64_t(h[k - d]) + h[k + d]) >> 1);
            }
        int32_t* bv = bottomV + ptrdiff_t(c) * samples;
        int32_t* bh = bottomH + ptrdiff_t(c) * samples;
        for (int32_t k = 0; k < samples; ++k) {
            bv[k] = v[k];
            bh[k] = h[k];
        }
    }
}

void SlowMotionBlurResample::InitLeftEdge(int32_t left)
{
    const int32_t* topV = this->topV + left;
    const int32_t* bottomV = this->bottomV + left;
    for (int32_t k = 0; k < intervals; ++k) {
        leftMax[k] = std::max(topV[k], bottomV[k]);
        leftMin[k] = std::min(topV[k], bottomV[k]);
    }
}

void SlowMotionBlurResample::InitLeftEdgeSwept(int32_t left)
{
    const int32_t* topV = this->topV + left;
    const int32_t* bottomV = this->bottomV + left;
    for (int32_t k = 0; k < intervals; ++k) {
        const int64_t M = std::max(topV[k], bottomV[k]), M2 = std::max(topV[k + 1], bottomV[k + 1]);
        const int64_t m = std::min(topV[k], bottomV[k]), m2 = std::min(topV[k + 1], bottomV[k + 1]);
        if (quality == 1) {
            leftMax[k] = QuarterMax(M, M2);
            leftMin[k] = QuarterMin(m, m2);
        } else {
            leftMax[k] = std::max(M, M2);
            leftMin[k] = std::min(m, m2);
        }
    }
}

void SlowMotionBlurResample::SweptYExtent(int32_t k, int32_t right, int64_t* top, int64_t* bottom) const
{
    const int32_t* tr = topV + right;
    const int32_t* br = bottomV + right;
    if (quality == 1) {
        *bottom = QuarterMax(std::max(tr[k], br[k]), std::max(tr[k + 1], br[k + 1]));
        *top = QuarterMin(std::min(tr[k], br[k]), std::min(tr[k + 1], br[k + 1]));
    } else {
        *bottom = Max4(tr[k], br[k], tr[k + 1], br[k + 1]);
        *top = Min4(tr[k], br[k], tr[k + 1], br[k + 1]);
    }
}

void SlowMotionBlurResample::SweptXExtent(int32_t k, int32_t left, int32_t right, int64_t* x0, int64_t* x1) const
{
    const int32_t* tl = topH + left;
    const int32_t* tr = topH + right;
    const int32_t* bl = bottomH + left;
    const int32_t* br = bottomH + right;
    const int64_t hi = Max4(tl[k], tr[k], bl[k], br[k]);
    const int64_t lo = Min4(tl[k], tr[k], bl[k], br[k]);
    if (quality == 1) {
        // The top and bottom edges at sample k + 1, narrowed to their quarter points.
        const int64_t P = std::max(tl[k + 1], tr[k + 1]), Q = std::max(bl[k + 1], br[k + 1]);
        const int64_t p = std::min(tl[k + 1], tr[k + 1]), q = std::min(bl[k + 1], br[k + 1]);
        *x1 = std::max(hi, QuarterMax(P, Q));
        *x0 = std::min(lo, QuarterMin(p, q));
    } else {
        *x1 = std::max(hi, Max4(tl[k + 1], tr[k + 1], bl[k + 1], br[k + 1]));
        *x0 = std::min(lo, Min4(tl[k + 1], tr[k + 1], bl[k + 1], br[k + 1]));
    }
}

void SlowMotionBlurResample::WidenBox(SourceBox* box, uint8_t* boxClass) const
{
    const int64_t w = box->x1 - box->x0;
    if (w < 256) {
        const int64_t d = (257 - w) >> 1;
        if (box->x0 < d || box->x0 + w + d >= xLimit)
            *boxClass = 1;
        box->x0 -= d;
        box->x1 += d;
    }
    const int64_t h = box->y1 - box->y0;
    if (h < 256) {
        const int64_t d = (257 - h) >> 1;
        if (box->y0 < d || box->y0 + h + d >= yLimit)
            *boxClass = 1;
        box->y0 -= d;
        box->y1 += d;
    }
}

SourceBox SlowMotionBlurResample::MeshFootprint(int32_t k, int32_t left, int32_t right)
{
    SourceBox box;
    int64_t R, r;
    if (quality == 0) {
        R = std::max(topV[right + k], bottomV[right + k]);
        r = std::min(topV[right + k], bottomV[right + k]);
        box.x1 = Max4(topH[left + k], topH[right + k], bottomH[left + k], bottomH[right + k]);
        box.x0 = Min4(topH[left + k], topH[right + k], bottomH[left + k], bottomH[right + k]);
    } else {
        SweptYExtent(k, right, &r, &R);
        SweptXExtent(k, left, right, &box.x0, &box.x1);
    }
    // The left edge is the previous pixel's right edge.
    box.y0 = std::min(leftMin[k], r);
    box.y1 = std::max(leftMax[k], R);
    leftMax[k] = R;
    leftMin[k] = r;
    return box;
}

void SlowMotionBlurResample::ResampleMeshRow(int32_t line, uint32_t* row, int32_t x0, int32_t x1, int32_t nextX0,
                                         int32_t nextX1, const MeshGrid* startMesh, const MeshGrid* endMesh)
{
    const int32_t start = std::max(x0, 0), end = std::min(x1, destinationWidth);
    const int32_t nextStart = std::max(nextX0, 0), nextEnd = std::min(nextX1, destinationWidth);
    // The corner row kept from the last call is this row's top only when that call rendered the
    // row above.
    if (!topRowReady || line != lastMeshLine + 1)
        BuildCornerSamples(line, start, end, startMesh, endMesh);
    std::swap(topH, bottomH);
    std::swap(topV, bottomV);
    BuildCornerSamples(line + 1, std::min(start, nextStart), std::max(end, nextEnd), startMesh, endMesh);
    topRowReady = 1;
    lastMeshLine = line;
    if (end <= start)
        return;

    // The left-edge cache starts from the span's first left corners.
    int32_t left = start * samples;
    if (quality == 1 || quality == 2)
        InitLeftEdgeSwept(left);
    else
        InitLeftEdge(left);
    for (int32_t c = start; c < end; ++c, left += samples) {
        const int32_t right = left + samples;
        CoverageSum sum;
        for (int32_t k = 0; k < intervals; ++k) {
            SourceBox box = MeshFootprint(k, left, right);
            uint8_t boxClass = ClassifyBox(box.x0, box.x1, box.y0, box.y1);
            if (boxClass != 2)
                WidenBox(&box, &boxClass);
            AddBox(box, boxClass, &sum);
        }
        ResolveCoverage(sum, &row[c]);
    }
}

SlowMotionBlurResample::SlowMotionBlurResample(const PixWorld* src, int32_t height, int32_t width, int32_t exponent, uint8_t q,
                                       const FloatPoint* startQuad, const FloatPoint* endQuad)
{
    try {
        if (startQuad == nullptr || endQuad == nullptr || height < 0)
            throw LException(paramErr);
        SetUpCommon(src, width, exponent, q);
        destinationHeight = height;
        intervals = 1 << n;
        samples = quality != 0 ? intervals + 1 : intervals;
        BuildSubFrames(startQuad, endQuad);
        if (quality == 3) {
            // Bilinear sampling with its own row table.
            sampler = TryNew<SampledPixWorld>(*src, uint8_t(0), uint8_t(SampledPixWorld::kBilinearSampling));
            if (sampler == nullptr || !sampler->ok)
                throw LException(memFullErr);
        }
    } catch (...) {
        FreeBuffers();
        throw;
    }
}

void SlowMotionBlurResample::BuildSubFrames(const FloatPoint* a, const FloatPoint* b)
{
    for (int32_t i = 0; i < samples; ++i) {
        const float t = float(i) / float(intervals);
        FloatPoint quad[4];
        LerpPoints(a, b, quad, t, 4);
        // A sub-frame without its mapper cannot be rendered: the resampler is refused.
        mappers[i] = TryNew<RectangleMapper>(quad, *source, destinationHeight, destinationWidth);
        if (mappers[i] == nullptr)
            throw LException(memFullErr);
        mappers[i]->GetFootprint(&footprintWidths[i], &footprintHeights[i], &footprintAreas[i]);
        halfWidths[i] = footprintWidths[i] / 2;
        halfHeights[i] = footprintHeights[i] / 2;
        if (mappers[i]->tooLarge)
            anyTooLarge = 1;
    }
}

void SlowMotionBlurResample::ResampleQuadRow(int32_t line, uint32_t* row)
{
    if (anyTooLarge)
        return;
    // Every sub-frame's span counts: a placement that passes wider between the first and the last
    // still covers its columns.
    int32_t first = destinationWidth, end = 0;
    for (int32_t i = 0; i < samples; ++i) {
        mappers[i]->SetRow(line);
        mappers[i]->SetRowSpan(line);
        first = std::min(first, mappers[i]->spanFirst);
        end = std::max(end, mappers[i]->spanEnd);
    }
    for (int32_t c = first; c < end; ++c) {
        CoverageSum sum;
        if (quality == 3) {
            for (int32_t j = 0; j < intervals; ++j) {
                const RectangleMapper& m = *mappers[j];
                if (c < m.spanFirst || c >= m.spanEnd) {
                    sum.area += 256u;
                    continue;
                }
                const int32_t position[2] = {SaturatingTrunc(double(m.SourceV(c) + halfHeights[j])),
                                             SaturatingTrunc(double(m.SourceH(c) + halfWidths[j]))};
                uint32_t pixel;
                sampler->SampleBilinear(position, &pixel);
                sum.AddRowPixel(pixel);
            }
        } else if (quality == 0) {
            for (int32_t j = 0; j < intervals; ++j) {
                const RectangleMapper& m = *mappers[j];
                if (c < m.spanFirst || c >= m.spanEnd) {
                    sum.area += uint64_t(footprintAreas[j]);
                    continue;
                }
                const int64_t h = m.SourceH(c), v = m.SourceV(c);
                const SourceBox box{h, h + footprintWidths[j], v, v + footprintHeights[j]};
                AddBox(box, ClassifyBox(box.x0, box.x1, box.y0, box.y1), &sum);
            }
        } else {
            for (int32_t j = 0; j < intervals; ++j) {
                const RectangleMapper& ma = *mappers[j];
                const RectangleMapper& mb = *mappers[j + 1];
                int64_t x0a = ma.SourceH(c), y0a = ma.SourceV(c);
                int64_t x1a = x0a + footprintWidths[j], y1a = y0a + footprintHeights[j];
                int64_t x0b = mb.SourceH(c), y0b = mb.SourceV(c);
                int64_t x1b = x0b + footprintWidths[j + 1], y1b = y0b + footprintHeights[j + 1];
                if (quality == 1) {
                    // Both boxes a quarter of the way towards each other.
                    for (auto edge : {std::make_pair(&x0a, &x0b), std::make_pair(&x1a, &x1b),
                                      std::make_pair(&y0a, &y0b), std::make_pair(&y1a, &y1b)}) {
                        const int64_t q = (*edge.second - *edge.first) >> 2;
                        *edge.first += q;
                        *edge.second -= q;
                    }
                }
                const SourceBox box{std::min(x0a, x0b), std::max(x1a, x1b), std::min(y0a, y0b), std::max(y1a, y1b)};
                AddBox(box, ClassifyBox(box.x0, box.x1, box.y0, box.y1), &sum);
            }
        }
        ResolveCoverage(sum, &row[c]);
    }
}

}  // namespace reference_blur

namespace {

// Opaque, clear and part-transparent pixels mixed, so that every branch of the sums is taken.
std::unique_ptr<PixWorld> MixedSource(int width, int height, uint32_t seed)
{
    auto world = effect_test::RandomWorld(width, height, seed);
    ReferenceRandom random(seed * 7 + 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t& p = world->PixelRow(y)[x];
            const uint32_t pick = random.Next() % 4;
            if (pick < 2)
                p |= 0xFF000000u;
            else if (pick == 2)
                p &= 0x00FFFFFFu;
        }
    return world;
}

// Every corner at its own grid point scaled by `scale` (256: one source pixel a destination
// pixel), moved by (dv, dh) and jittered by up to `spread`.
void FillMesh(MeshGrid& mesh, uint32_t seed, int32_t scale, int32_t spread, int32_t dv, int32_t dh)
{
    ReferenceRandom random(seed);
    for (int32_t r = 0; r < mesh.rows; ++r) {
        mesh.rowActive[r] = 1;
        mesh.rowFirst[r] = 0;
        mesh.rowLast[r] = mesh.cols - 1;
        for (int32_t c = 0; c < mesh.cols; ++c) {
            const int32_t jv = spread ? int32_t(random.Next() % uint32_t(2 * spread + 1)) - spread : 0;
            const int32_t jh = spread ? int32_t(random.Next() % uint32_t(2 * spread + 1)) - spread : 0;
            mesh.Row(r)[c] = MeshPoint{r * scale + jv + dv, c * scale + jh + dh};
        }
    }
}

struct MeshCase {
    int32_t width, height;              // destination
    int32_t sourceWidth, sourceHeight;
    int32_t scale, spread;
    int32_t dv, dh;                     // the end mesh's motion
};

}  // namespace

TEST(MotionBlurReference, MeshRowsGiveTheReferenceBytes)
{
    const MeshCase cases[] = {
        {1, 1, 1, 1, 256, 0, 0, 0},
        {5, 4, 3, 2, 256, 300, 200, -100},     // boxes over and past a tiny source
        {23, 11, 23, 11, 256, 120, 700, -900},  // about one pixel, moving out at one side
        {31, 17, 40, 30, 256, 40, 30, 20},      // narrow boxes widened about their centres
        {19, 13, 60, 50, 700, 500, 900, 1300},  // boxes of several source pixels
        {12, 9, 30, 20, 90, 2000, -4000, 6000}, // wild motion, mostly outside
        {17, 6, 25, 12, 256, 0, 100000, 0},     // the end wholly outside
    };
    uint32_t seed = 11;
    for (const MeshCase& mc : cases) {
        const auto source = MixedSource(mc.sourceWidth, mc.sourceHeight, seed++);
        const auto frame = pixworld_test::FilledWorld(mc.width, mc.height, 0);
        MeshGrid start(*frame, 0), end(*frame, 0);
        FillMesh(start, seed++, mc.scale, mc.spread, 0, 0);
        FillMesh(end, seed++, mc.scale, mc.spread, mc.dv, mc.dh);
        for (uint8_t quality = 0; quality <= 2; ++quality)
            for (int32_t n = 0; n <= 4; ++n) {
                MotionBlurResample fast(source.get(), mc.width, n, quality);
                reference_blur::SlowMotionBlurResample slow(source.get(), mc.width, n, quality);
                ReferenceRandom random(seed++);
                // Now and then a row is skipped, or its span is narrower than the row; each call is
                // told the next row's span, as the process tells it.
                std::vector<uint8_t> skipped(size_t(mc.height) + 1, 1);
                std::vector<int32_t> x0s(size_t(mc.height) + 1, 0), x1s(size_t(mc.height) + 1, 0);
                for (int32_t line = 0; line < mc.height; ++line) {
                    skipped[size_t(line)] = random.Next() % 7 == 0 ? 1 : 0;
                    x1s[size_t(line)] = mc.width;
                    if (random.Next() % 3 == 0) {
                        x0s[size_t(line)] = int32_t(random.Next() % uint32_t(mc.width));
                        x1s[size_t(line)] =
                            x0s[size_t(line)] + int32_t(random.Next() % uint32_t(mc.width - x0s[size_t(line)] + 1));
                    }
                }
                std::vector<uint32_t> a(size_t(mc.width), 0x5A5A5A5Au), b(size_t(mc.width), 0x5A5A5A5Au);
                for (int32_t line = 0; line < mc.height; ++line) {
                    if (skipped[size_t(line)])
                        continue;
                    const size_t next = skipped[size_t(line) + 1] ? size_t(line) : size_t(line) + 1;
                    const int32_t x0 = x0s[size_t(line)], x1 = x1s[size_t(line)];
                    fast.ResampleMeshRow(line, a.data(), x0, x1, x0s[next], x1s[next], &start, &end);
                    slow.ResampleMeshRow(line, b.data(), x0, x1, x0s[next], x1s[next], &start, &end);
                    ASSERT_EQ(b, a) << "case " << (&mc - cases) << " n " << n << " quality " << int(quality)
                                    << " line " << line;
                }
            }
    }
}

// Neighbouring corners nearly 2^32 apart: a box's side, and the difference of its ends, leave 32
// bits, while other boxes of the rows stay small.
TEST(MotionBlurReference, MeshCornersFarApartGiveTheReferenceBytes)
{
    const int32_t width = 7, height = 3;
    const auto source = MixedSource(6, 4, 41);
    const auto frame = pixworld_test::FilledWorld(width, height, 0);
    MeshGrid start(*frame, 0), end(*frame, 0);
    for (int32_t r = 0; r <= height; ++r)
        for (int32_t c = 0; c <= width; ++c) {
            const int32_t h = c % 3 == 1 ? 2000000000 : (c % 3 == 2 && r != 0 ? -2000000000 : c * 256 + 40);
            const int32_t v = r == 2 && c > 3 ? -2000000000 : r * 256 + 30;
            start.Row(r)[c] = MeshPoint{v, h};
            end.Row(r)[c] = MeshPoint{v / 2 + 500, h / 2 - 300};
        }
    for (MeshGrid* m : {&start, &end})
        for (int32_t r = 0; r <= height; ++r) {
            m->rowActive[r] = 1;
            m->rowFirst[r] = 0;
            m->rowLast[r] = width;
        }
    for (uint8_t quality = 0; quality <= 2; ++quality)
        for (int32_t n = 0; n <= 4; ++n) {
            MotionBlurResample fast(source.get(), width, n, quality);
            reference_blur::SlowMotionBlurResample slow(source.get(), width, n, quality);
            std::vector<uint32_t> a(size_t(width), 0x5A5A5A5Au), b(size_t(width), 0x5A5A5A5Au);
            for (int32_t line = 0; line < height; ++line) {
                fast.ResampleMeshRow(line, a.data(), 0, width, 0, width, &start, &end);
                slow.ResampleMeshRow(line, b.data(), 0, width, 0, width, &start, &end);
                ASSERT_EQ(b, a) << "n " << n << " quality " << int(quality) << " line " << line;
            }
        }
}

TEST(MotionBlurReference, QuadRowsGiveTheReferenceBytes)
{
    const struct {
        int32_t width, height, sourceWidth, sourceHeight;
        FloatPoint start[4], end[4];
    } cases[] = {
        {40, 30, 40, 30, {{1, 2}, {3, 30}, {26, 28}, {24, 0}}, {{4, 8}, {2, 36}, {28, 38}, {30, 10}}},
        {24, 20, 64, 48, {{0, 0}, {0, 24}, {20, 24}, {20, 0}}, {{-6, 5}, {-2, 30}, {16, 28}, {14, 3}}},
        {30, 26, 9, 7, {{2, 3}, {1, 28}, {25, 27}, {24, 2}}, {{5, -4}, {6, 20}, {30, 22}, {29, -2}}},
        {16, 16, 16, 16, {{-20, -20}, {-20, 40}, {40, 40}, {40, -20}}, {{3, 3}, {3, 4}, {4, 4}, {4, 3}}},
    };
    uint32_t seed = 101;
    for (const auto& qc : cases) {
        const uint32_t caseSeed = seed++;
        // A wholly opaque source as well: its pixels' boxes are mostly all opaque blocks.
        for (bool opaque : {false, true}) {
            const auto source = MixedSource(qc.sourceWidth, qc.sourceHeight, caseSeed);
            if (opaque)
                for (int32_t y = 0; y < qc.sourceHeight; ++y)
                    for (int32_t x = 0; x < qc.sourceWidth; ++x)
                        source->PixelRow(y)[x] |= 0xFF000000u;
            for (uint8_t quality = 0; quality <= 3; ++quality)
                for (int32_t n = 0; n <= 4; ++n) {
                    MotionBlurResample fast(source.get(), qc.height, qc.width, n, quality, qc.start, qc.end);
                    reference_blur::SlowMotionBlurResample slow(source.get(), qc.height, qc.width, n, quality,
                                                                qc.start, qc.end);
                    std::vector<uint32_t> a(size_t(qc.width), 0x5A5A5A5Au), b(size_t(qc.width), 0x5A5A5A5Au);
                    for (int32_t line = 0; line < qc.height; ++line) {
                        fast.ResampleQuadRow(line, a.data());
                        slow.ResampleQuadRow(line, b.data());
                        ASSERT_EQ(b, a) << "case " << (&qc - cases) << " opaque " << opaque << " n " << n
                                        << " quality " << int(quality) << " line " << line;
                    }
                }
        }
    }
}

// Column offsets near the 32-bit limits: a box's right or bottom end, or its corner, leaves 32
// bits while the rest of the row stays ordinary.
TEST(MotionBlurReference, QuadColumnsNearTheLimitsGiveTheReferenceBytes)
{
    const int32_t width = 40, height = 30;
    const FloatPoint start[4] = {{1, 2}, {3, 30}, {26, 28}, {24, 0}};
    const FloatPoint end[4] = {{4, 8}, {2, 36}, {28, 38}, {30, 10}};
    const auto source = MixedSource(40, 30, 131);
    for (uint8_t quality = 0; quality <= 2; ++quality)
        for (int32_t n = 0; n <= 4; ++n) {
            MotionBlurResample fast(source.get(), height, width, n, quality, start, end);
            reference_blur::SlowMotionBlurResample slow(source.get(), height, width, n, quality, start, end);
            for (int32_t j = 0; j < fast.samples; ++j)
                for (int32_t c = j % 3; c < width; c += 3) {
                    // Steps of 32 below the top cross every row's base; every fourth column far down.
                    const int32_t h = c % 4 == 3 ? INT32_MIN + 64 * c : INT32_MAX - 32 * (c + j);
                    const int32_t v = c % 2 == 0 ? fast.mappers[j]->columnV[c] : INT32_MAX - 48 * c;
                    fast.mappers[j]->columnH[c] = slow.mappers[j]->columnH[c] = h;
                    fast.mappers[j]->columnV[c] = slow.mappers[j]->columnV[c] = v;
                }
            std::vector<uint32_t> a(size_t(width), 0x5A5A5A5Au), b(size_t(width), 0x5A5A5A5Au);
            for (int32_t line = 0; line < height; ++line) {
                fast.ResampleQuadRow(line, a.data());
                slow.ResampleQuadRow(line, b.data());
                ASSERT_EQ(b, a) << "n " << n << " quality " << int(quality) << " line " << line;
            }
        }
}

TEST(MotionBlurReference, BoxSumsGiveTheReferenceSums)
{
    const auto source = MixedSource(37, 29, 77);
    const FloatPoint quad[4] = {{0, 0}, {0, 37}, {29, 37}, {29, 0}};
    MotionBlurResample fast(source.get(), 29, 37, 0, 0, quad, quad);
    reference_blur::SlowMotionBlurResample slow(source.get(), 29, 37, 0, 0, quad, quad);
    ReferenceRandom random(78);
    for (int i = 0; i < 20000; ++i) {
        // Sizes from a sliver to past the whole source; edges on pixel borders now and then.
        const int64_t range = i % 3 == 0 ? 300 : (i % 3 == 1 ? 2000 : 12000);
        int64_t x0 = int64_t(random.Next() % uint32_t(40 * 256)) - 1024;
        int64_t y0 = int64_t(random.Next() % uint32_t(32 * 256)) - 1024;
        int64_t w = 1 + int64_t(random.Next() % uint32_t(range));
        int64_t h = 1 + int64_t(random.Next() % uint32_t(range));
        if (random.Next() % 4 == 0) {
            x0 &= ~int64_t(255);
            w = (w + 255) & ~int64_t(255);
        }
        if (random.Next() % 4 == 0) {
            y0 &= ~int64_t(255);
            h = (h + 255) & ~int64_t(255);
        }
        const SourceBox box{x0, x0 + w, y0, y0 + h};
        const uint8_t boxClass = slow.ClassifyBox(box.x0, box.x1, box.y0, box.y1);
        ASSERT_EQ(boxClass, fast.ClassifyBox(box.x0, box.x1, box.y0, box.y1));
        CoverageSum a, b;
        a.red = b.red = 5;  // sums add to what is there
        fast.AddBox(box, boxClass, &a);
        slow.AddBox(box, boxClass, &b);
        ASSERT_TRUE(a.red == b.red && a.green == b.green && a.blue == b.blue && a.alphaSum == b.alphaSum &&
                    a.area == b.area && a.alphaWeight == b.alphaWeight)
            << i << ": " << x0 << " " << w << " " << y0 << " " << h;
        uint32_t pa = 0, pb = 1;
        MotionBlurResample::ResolveCoverage(a, &pa);
        reference_blur::SlowMotionBlurResample::ResolveCoverage(b, &pb);
        ASSERT_EQ(pb, pa) << i;
    }
}

TEST(MotionBlurReference, ResolveGivesTheReferencePixels)
{
    // Sums of every size the resolve tells apart, wholly opaque ones (alpha sum equal to the area)
    // and ones a unit short of that among them.
    ReferenceRandom random(91);
    auto below = [&random](uint64_t limit) {
        const uint64_t r = (uint64_t(random.Next()) << 32) | random.Next();
        return limit == 0 ? 0 : r % limit;
    };
    const int shifts[] = {8, 16, 24, 25, 32, 33, 40};
    for (int i = 0; i < 30000; ++i) {
        const uint64_t size = uint64_t(1) << shifts[i % 7];
        CoverageSum sum;
        sum.area = 1 + below(size);
        const uint32_t kind = random.Next() % 3;
        sum.alphaSum = kind == 0 ? sum.area : (kind == 1 ? sum.area - 1 : below(sum.area + 1));
        sum.alphaWeight = below(sum.alphaSum + 1);
        sum.red = below(sum.alphaWeight + sum.alphaWeight / 128 + 1);
        sum.green = below(sum.alphaWeight + 1);
        sum.blue = sum.alphaWeight;
        uint32_t fast = 0, slow = 1;
        MotionBlurResample::ResolveCoverage(sum, &fast);
        reference_blur::SlowMotionBlurResample::ResolveCoverage(sum, &slow);
        ASSERT_EQ(slow, fast) << i << ": area " << sum.area << " alpha " << sum.alphaSum << " weight "
                              << sum.alphaWeight;
    }
}

TEST(MotionBlurReference, CornerSamplesGiveTheReferenceSamples)
{
    // Corner rows from one column to several groups of four and a remainder; positions from small
    // to the ends of the 32-bit range, where the sum of two samples no longer fits in 32 bits.
    const auto source = MixedSource(9, 7, 5);
    ReferenceRandom random(6);
    const int32_t spans[] = {0, 1 << 12, 1 << 20, 1 << 30};
    for (int32_t width = 0; width <= 13; ++width) {
        const auto frame = pixworld_test::FilledWorld(std::max(width, 1), 2, 0);
        MeshGrid start(*frame, 0), end(*frame, 0);
        for (MeshGrid* mesh : {&start, &end})
            for (int32_t r = 0; r < mesh->rows; ++r)
                for (int32_t c = 0; c < mesh->cols; ++c) {
                    const int32_t span = spans[random.Next() % 4];
                    auto pick = [&]() {
                        const uint32_t k = random.Next() % 8;
                        if (k == 0)
                            return INT32_MAX - int32_t(random.Next() % 3);
                        if (k == 1)
                            return INT32_MIN + int32_t(random.Next() % 3);
                        return span == 0 ? int32_t(random.Next() % 512) - 256
                                         : int32_t(random.Next() % uint32_t(2 * span)) - span;
                    };
                    mesh->Row(r)[c] = MeshPoint{pick(), pick()};
                }
        const int32_t columns = std::max(width, 1);
        for (uint8_t quality = 0; quality <= 2; ++quality)
            for (int32_t n = 0; n <= 4; ++n) {
                MotionBlurResample fast(source.get(), columns, n, quality);
                reference_blur::SlowMotionBlurResample slow(source.get(), columns, n, quality);
                const size_t count = size_t(columns + 1) * size_t(fast.samples);
                for (int32_t first = 0; first <= columns; first += 3) {
                    std::fill(fast.bottomV, fast.bottomV + count, 0x5A5A5A5A);
                    std::fill(fast.bottomH, fast.bottomH + count, 0x5A5A5A5A);
                    std::fill(slow.bottomV, slow.bottomV + count, 0x5A5A5A5A);
                    std::fill(slow.bottomH, slow.bottomH + count, 0x5A5A5A5A);
                    const int32_t row = int32_t(random.Next() % 2);
                    fast.BuildCornerSamples(row, first, columns, &start, &end);
                    slow.BuildCornerSamples(row, first, columns, &start, &end);
                    ASSERT_TRUE(std::equal(slow.bottomV, slow.bottomV + count, fast.bottomV))
                        << "width " << width << " first " << first << " n " << n << " quality " << int(quality);
                    ASSERT_TRUE(std::equal(slow.bottomH, slow.bottomH + count, fast.bottomH))
                        << "width " << width << " first " << first << " n " << n << " quality " << int(quality);
                }
            }
    }
}
