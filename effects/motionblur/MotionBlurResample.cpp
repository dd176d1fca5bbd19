/*
 * Sets up and frees what both modes share, and holds the out-of-line paths behind the header's
 * inline box and resolve methods. IntegrateBox hands over to IntegrateWideBox when a row has too
 * many columns, and AddBox sends boxes that cross the source's border to AccumulateClippedBox,
 * then multiplies that sum by 256 to reach area units. ResolveMixedCoverage turns a pixel's
 * finished sum into a colour when the opaque shortcut does not apply. The integrators read through
 * sourceRows, so SetUpCommon must come first and no box may be added after FreeBuffers.
 */
#include "effects/motionblur/MotionBlurResample.h"

#include "effects/rectangle/RectangleMapper.h"
#include "imaging/ExactQuotient.h"
#include "effects/shared/ThrowingEffectArray.h"
#include "imaging/PixWorld.h"
#include "imaging/SampledPixWorld.h"

#include <algorithm>

namespace {

// a / b in 32 bits whenever both fit: the resolve's divisions stay single instructions on 32-bit
// processors.
inline uint64_t Divide(uint64_t a, uint64_t b)
{
    // The OR has a bit above 31 exactly when either operand does, so one test covers both. A zero
    // divisor is the caller's to exclude.
    if ((a | b) <= UINT32_MAX)
        return uint32_t(a) / uint32_t(b);
    return a / b;
}

}  // namespace

void MotionBlurResample::SetUpCommon(const PixWorld* src, int32_t width, int32_t exponent, uint8_t q)
{
    // Checked before anything is stored or allocated; columnMax and rowMax below rely on a source
    // of at least one pixel.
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
    // A row of pixels has one more corner than pixels: 3 pixels share 4 corners.
    cornerColumns = width + 1;
    n = exponent;
    quality = q;
    // Row pointers are kept, not pixels: the source's pixel memory must stay in place while boxes
    // are integrated.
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
    // Going through the members' addresses nulls the members themselves, so the destructor can run
    // after an explicit call without freeing twice.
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

// A whole pixel weighs 256 x 256 = 65536, so 65536 of them in a row reach 2^32. Each row therefore
// gets its own 32-bit sum, added to the total before the next begins.
void MotionBlurResample::IntegrateWideBox(int32_t c0, int32_t c1, int32_t r0, int32_t r1, uint32_t wl, uint32_t wr,
                                          uint32_t wt, uint32_t wb, CoverageSum* sum) const
{
    for (int32_t r = r0; r <= r1; ++r) {
        const uint32_t* p = sourceRows[r];
        RowCoverageSum row;
        if (r == r0 || r == r1) {
            // With a single row, wt already holds the box's full height and wb goes unused; wl
            // does the same for a single column.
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
    // The shift rounds down for negative positions too: x0 = -100 gives column -1, and x0 & 255 =
    // 156 leaves 256 - 156 = 100 covered.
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
        // A box of class 1 reaches row 0 or lower, so these further rows are whole. For y0 = -600,
        // r0 is -3: 88 from the first row plus two of 256 make 600.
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
        // This equals x1 less the source's width: with 10 columns and x1 = 2600, c1 is 10 and 40
        // is added, 2600 - 2560.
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
        // With 10 rows and y1 = 2900, r1 is 11: one whole row of 256 here, then 84 for the last,
        // together 340.
        out->area += uint64_t(w * (r1 - firstBelow));
        out->area += uint64_t((int64_t(vertical(r1)) * w) >> 8);
    }
}

void MotionBlurResample::ResolveMixedCoverage(const CoverageSum& sum, uint32_t* out)
{
    // Nothing visible was covered, and the colour divisions below would divide by zero.
    if (sum.alphaWeight == 0) {
        *out = 0;
        return;
    }
    uint32_t r, g, b, a;
    if (ColoursShareADivisor(sum)) {
        const uint32_t colours = SharedDivisorColours(sum);
        r = colours >> 16;
        g = (colours >> 8) & 255u;
        b = colours & 255u;
        // Only opaque pixels covered: the alpha quotient is 255 without its division.
        if (sum.alphaSum == sum.area)
            a = 255u;
        else if (sum.area <= 0xFFFFFFu)
            a = uint32_t(Divide(sum.alphaSum * 255u, sum.area)) & 255u;
        else
            a = uint32_t(std::min<uint64_t>(Divide(sum.alphaSum, sum.area / 255u), 255u));
    } else if (sum.area <= 0xFFFFFFu) {
        // Colours are divided by the alpha weight and alpha by the area, so transparent
        // surroundings lower the alpha without darkening the colours.
        r = uint32_t(Divide(sum.red * 255u, sum.alphaWeight)) & 255u;
        g = uint32_t(Divide(sum.green * 255u, sum.alphaWeight)) & 255u;
        b = uint32_t(Divide(sum.blue * 255u, sum.alphaWeight)) & 255u;
        a = uint32_t(Divide(sum.alphaSum * 255u, sum.area)) & 255u;
    } else {
        // Large sums: the divisor is divided by 255 first so that no product overflows.
        const uint64_t area = sum.area / 255u;
        // Tested apart from the area, since a large area may hold little weight: a weight of 200
        // divided by 255 first would give a divisor of 0.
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
