#include "effects/motionblur/MotionBlurResample.h"

#include "effects/rectangle/RectangleMapper.h"
#include "effects/shared/ThrowingEffectArray.h"
#include "imaging/PixWorld.h"
#include "imaging/SampledPixWorld.h"

#include <algorithm>

#include <emmintrin.h>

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

void MotionBlurResample::SetUpCommon(const PixWorld* src, int32_t width, int32_t exponent, uint8_t q)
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

MotionBlurResample::~MotionBlurResample()
{
    FreeBuffers();
}

void MotionBlurResample::FreeBuffers()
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

uint8_t MotionBlurResample::ClassifyBox(int64_t x0, int64_t x1, int64_t y0, int64_t y1) const
{
    if (x1 < xLimit && x0 >= xMin && y1 < yLimit && y0 >= yMin)
        return 0;
    if (x1 < xMin || x0 >= xLimit || y1 < yMin || y0 >= yLimit)
        return 2;
    return 1;
}

namespace {

// A box's sums gathered straight into 64-bit totals: the colours two lanes at a time, each
// channel times its weight as a 64-bit product shifted down by 16, which is the 32-bit product of
// the row sums wherever that fits (every weight below 2^32 / 255). A row's 32-bit sums cannot wrap
// while it is narrower than 65535 pixels, so adding pixel by pixel gives the row sums' totals.
struct BoxTotals {
    __m128i blueRed = _mm_setzero_si128();
    __m128i greenAlpha = _mm_setzero_si128();
    uint64_t alphaSum = 0;
    uint64_t alphaWeight = 0;
    uint64_t area = 0;

    void Colour(uint32_t p, uint32_t w)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i channels =
            _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(p)), zero), zero);  // B G R A
        const __m128i weight = _mm_set1_epi32(int32_t(w));
        blueRed = _mm_add_epi64(blueRed, _mm_srli_epi64(_mm_mul_epu32(channels, weight), 16));
        greenAlpha = _mm_add_epi64(greenAlpha, _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(channels, 32), weight), 16));
    }
    // CoverageSum::AddAreaPixelCorner.
    void Corner(uint32_t p, uint32_t a)
    {
        const uint32_t A = p >> 24;
        uint32_t b;
        if (A == 255u) {
            alphaSum += a;
            b = a;
        } else {
            alphaSum += (A * a * 257u) >> 16;
            b = (A * a) >> 8;
        }
        Colour(p, b * 257u);
        alphaWeight += b;
        area += a;
    }
    // CoverageSum::AddAreaPixelEdge.
    void Edge(uint32_t p, uint32_t a)
    {
        const uint32_t A = p >> 24;
        uint32_t b;
        if (A == 255u) {
            alphaSum += a * 256u;
            b = a * 256u;
        } else {
            alphaSum += (A * a * 65794u) >> 16;
            b = A * a;
        }
        Colour(p, b * 257u);
        alphaWeight += b;
        area += a * 256u;
    }
    // CoverageSum::AddAreaPixel: (c x 65794) >> 8 is (c x 65794 x 256) >> 16.
    void Whole(uint32_t p)
    {
        const uint32_t A = p >> 24;
        if (A == 255u) {
            alphaSum += 65536u;
            Colour(p, 65794u * 256u);
            alphaWeight += 65536u;
        } else {
            alphaSum += (A * 65794u) >> 8;
            Colour(p, A * 65792u);
            alphaWeight += A * 256u;
        }
        area += 65536u;
    }
    void AddTo(CoverageSum* sum) const
    {
        uint64_t lanes[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), blueRed);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes + 2), greenAlpha);
        sum->blue += lanes[0];
        sum->red += lanes[1];
        sum->green += lanes[2];
        sum->alphaSum += alphaSum;
        sum->area += area;
        sum->alphaWeight += alphaWeight;
    }
};

}  // namespace

void MotionBlurResample::IntegrateBox(int32_t x0, int32_t x1, int32_t y0, int32_t y1, CoverageSum* sum) const
{
    const int32_t c0 = x0 >> 8, c1 = x1 >> 8;
    const int32_t r0 = y0 >> 8, r1 = y1 >> 8;
    // A box within one column or row weighs that column or row by its own extent.
    const uint32_t wl = c0 == c1 ? uint32_t(x1 - x0) : 256u - uint32_t(x0 & 255);
    const uint32_t wr = uint32_t(x1 & 255);
    const uint32_t wt = r0 == r1 ? uint32_t(y1 - y0) : 256u - uint32_t(y0 & 255);
    const uint32_t wb = uint32_t(y1 & 255);
    if (c1 - c0 >= 65535) {
        IntegrateWideBox(c0, c1, r0, r1, wl, wr, wt, wb, sum);
        return;
    }
    BoxTotals totals;
    for (int32_t r = r0; r <= r1; ++r) {
        const uint32_t* p = sourceRows[r];
        if (r == r0 || r == r1) {
            // The top and bottom rows: corners at both ends, edges between.
            const uint32_t wv = r == r0 ? wt : wb;
            totals.Corner(p[c0], wl * wv);
            if (c1 != c0) {
                for (int32_t c = c0 + 1; c < c1; ++c)
                    totals.Edge(p[c], wv);
                totals.Corner(p[c1], wr * wv);
            }
        } else {
            totals.Edge(p[c0], wl);
            if (c1 != c0) {
                for (int32_t c = c0 + 1; c < c1; ++c)
                    totals.Whole(p[c]);
                totals.Edge(p[c1], wr);
            }
        }
    }
    totals.AddTo(sum);
}

void MotionBlurResample::IntegrateWideBox(int32_t c0, int32_t c1, int32_t r0, int32_t r1, uint32_t wl, uint32_t wr,
                                          uint32_t wt, uint32_t wb, CoverageSum* sum) const
{
    for (int32_t r = r0; r <= r1; ++r) {
        const uint32_t* p = sourceRows[r];
        RowCoverageSum row;
        if (r == r0 || r == r1) {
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

void MotionBlurResample::AccumulateClippedBox(int64_t x0, int64_t w, int64_t y0, int64_t h, CoverageSum* out) const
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

void MotionBlurResample::AddBox(const SourceBox& box, uint8_t boxClass, CoverageSum* sum) const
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

void MotionBlurResample::ResolveCoverage(const CoverageSum& sum, uint32_t* out)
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
