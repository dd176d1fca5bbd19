// The per-job resampler of the motion blur process. A motion-blurred output pixel is the average
// of many box-filtered looks at the source: for each sample of the exposure the row renderer works
// out a footprint box in the source, the box's source pixels are integrated with exact fractional
// coverage into one CoverageSum, and the sum of all samples is resolved into the output pixel.
// Parts of a box outside the source count as transparent area.
//
// Mesh mode: a start mesh and an end mesh give the source position of every destination pixel
// corner at the opening and the closing of the shutter; each corner's motion is sampled 2^n times.
// Quad mode: the whole source is placed on a rectangle that moves from a start quad to an end quad;
// each of the sub-frames between them has its own RectangleMapper.
//
// Positions and sizes are 24.8 source pixels: source pixel (c, r) covers [256 c, 256 c + 256) x
// [256 r, 256 r + 256). One resampler serves one job's rows, in increasing order, on one thread.
#pragma once
#include "effects/motionblur/BoxTotals.h"
#include "effects/shared/CoordinateMap.h"
#include "effects/shared/CoverageSum.h"
#include "imaging/ExactQuotient.h"
#include "imaging/FloatPoint.h"

#include <algorithm>
#include <cstdint>

class PixWorld;
class RectangleMapper;
class SampledPixWorld;

// A mesh of source positions, one per destination pixel corner: the coordinate map's cells (row
// r, column c at r x cols + c), its cols the stride and its row flags the rows' validity.
typedef CoordinateMap MeshGrid;
typedef MappedPoint MeshPoint;

// A box [x0, x1) x [y0, y1) in 24.8 source pixels.
struct SourceBox {
    int64_t x0, x1, y0, y1;
};

class MotionBlurResample {
public:
    static constexpr int32_t kMaxSamples = 17;  // 2^4 + 1

    // Mesh mode. quality 0: 2^n samples of the four corners' box; 1: 2^n intervals, each box
    // narrowed to its quarter points; 2: 2^n intervals, each box the full sweep. n 0 .. 4, at most 3
    // above quality 0. Throws paramErr for quality 3 (mesh mode has no samples for it) or n out of
    // range, the memory exception when a buffer cannot be had.
    MotionBlurResample(const PixWorld* source, int32_t destinationWidth, int32_t n, uint8_t quality);
    // Quad mode. quality 0: 2^n sub-frames, each its own box; 1 and 2: 2^n + 1 sub-frames, each
    // interval's box narrowed or the full sweep; 3: one bilinear sample per sub-frame. Throws
    // paramErr for a quality above 3 or n out of range, the memory exception when a buffer, a
    // sub-frame's mapper or the sampler cannot be had.
    MotionBlurResample(const PixWorld* source, int32_t destinationHeight, int32_t destinationWidth, int32_t n,
                       uint8_t quality, const FloatPoint* startQuad, const FloatPoint* endQuad);
    virtual ~MotionBlurResample();

    void FreeBuffers();

    // 0 inside the source, 1 partly outside, 2 wholly outside.
    uint8_t ClassifyBox(int64_t x0, int64_t x1, int64_t y0, int64_t y1) const;
    // A box inside the source into an area-unit sum.
    void IntegrateBox(int32_t x0, int32_t x1, int32_t y0, int32_t y1, CoverageSum* sum) const;
    // The same, row sum by row sum, for a box so wide that a row's 32-bit sums may wrap: columns
    // c0 .. c1 and rows r0 .. r1 with the edge weights of IntegrateBox.
    void IntegrateWideBox(int32_t c0, int32_t c1, int32_t r0, int32_t r1, uint32_t wl, uint32_t wr, uint32_t wt,
                          uint32_t wb, CoverageSum* sum) const;
    // A box partly outside into a zeroed sum, in row units scaled by the rows' coverage.
    void AccumulateClippedBox(int64_t x0, int64_t width, int64_t y0, int64_t height, CoverageSum* out) const;
    // The box of a class into an area-unit sum: integrated, clipped, or its area alone.
    void AddBox(const SourceBox& box, uint8_t boxClass, CoverageSum* sum) const;
    // The same for the row loops, which gather a pixel's boxes two pixels by two inside the
    // source into totals without a call, and add the totals to the pixel's sum once.
    void AddBox(const SourceBox& box, uint8_t boxClass, BoxTotals* totals, CoverageSum* sum) const;
    // One output pixel (replaced, not blended). Inline where only opaque pixels were covered, the
    // rest in ResolveMixedCoverage.
    static void ResolveCoverage(const CoverageSum& sum, uint32_t* out);
    static void ResolveMixedCoverage(const CoverageSum& sum, uint32_t* out);
    // Whether the three colours of a sum with some weight can share one divisor's inverse (exact
    // below 2^32, ExactQuotient.h), and those colours, red in bits 16-23, green 8-15, blue 0-7.
    static bool ColoursShareADivisor(const CoverageSum& sum);
    static uint32_t SharedDivisorColours(const CoverageSum& sum);
    static uint32_t SharedDivisorColours(uint32_t weight, uint32_t red, uint32_t green, uint32_t blue);
    // ResolveCoverage of a pixel whose boxes all went into the totals' opaque sums (its alpha sum,
    // area and alpha weight are the opaque area, and every figure fits 32 bits); false, and
    // nothing written, when any box went another way.
    static bool ResolveOpaqueTotals(const CoverageSum& sum, const BoxTotals& totals, uint32_t* out);

    // Mesh mode: pixels of destination row `line` over its span, the corner row below built over
    // both spans for the next row.
    void ResampleMeshRow(int32_t line, uint32_t* row, int32_t spanStart, int32_t spanEnd, int32_t nextStart,
                         int32_t nextEnd, const MeshGrid* startMesh, const MeshGrid* endMesh);
    void BuildCornerSamples(int32_t cornerRow, int32_t firstColumn, int32_t lastColumn, const MeshGrid* startMesh,
                            const MeshGrid* endMesh);
    // Corner columns c .. c + 3 of the bottom arrays from their start and end points.
    void BuildFourCornerSamples(const MeshPoint* startPoints, const MeshPoint* endPoints, int32_t c);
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

    MotionBlurResample(const MotionBlurResample&) = delete;
    MotionBlurResample& operator=(const MotionBlurResample&) = delete;

private:
    void SetUpCommon(const PixWorld* source, int32_t destinationWidth, int32_t n, uint8_t quality);
    // The vertical extent of the left edge of the pixel whose left corners are at index left.
    void InitLeftEdge(int32_t left);
    void InitLeftEdgeSwept(int32_t left);
    // The footprint of sample or interval k of the pixel whose left corners are at index `left`
    // and right corners at `right` of the sample arrays.
    SourceBox MeshFootprint(int32_t k, int32_t left, int32_t right);
    // Quality 0 with a multiple of four samples: pixels c .. end - 1 of a row, the corners' boxes
    // four samples at a time in lanes.
    void RenderFourSampleBoxes(int32_t c, int32_t end, uint32_t* row);
    // Quad mode at quality 0 with a multiple of four sub-frames: pixels c .. end - 1 of the row set
    // on every mapper, four sub-frames' boxes at a time in lanes.
    void RenderFourSubFrameBoxes(int32_t c, int32_t end, uint32_t* row);
    void SweptXExtent(int32_t k, int32_t left, int32_t right, int64_t* x0, int64_t* x1) const;
    void SweptYExtent(int32_t k, int32_t right, int64_t* top, int64_t* bottom) const;
};

// Inline: they run for every box of every sample of every pixel.
inline uint8_t MotionBlurResample::ClassifyBox(int64_t x0, int64_t x1, int64_t y0, int64_t y1) const
{
    if (x1 < xLimit && x0 >= xMin && y1 < yLimit && y0 >= yMin)
        return 0;
    if (x1 < xMin || x0 >= xLimit || y1 < yMin || y0 >= yLimit)
        return 2;
    return 1;
}

inline bool MotionBlurResample::ColoursShareADivisor(const CoverageSum& sum)
{
    const uint64_t most = std::max(std::max(sum.red, sum.green), sum.blue);
    return sum.alphaWeight <= UINT32_MAX && most <= UINT32_MAX / 255u &&
           (sum.area <= 0xFFFFFFu || sum.alphaWeight <= 0xFFFFFFu);
}

inline uint32_t MotionBlurResample::SharedDivisorColours(uint32_t weight, uint32_t red, uint32_t green, uint32_t blue)
{
    const __m128d inverse = QuotientFactor(weight, 1.0);
    auto quotient = [inverse](uint32_t n) {
        return uint32_t(_mm_cvtsd_f64(_mm_mul_sd(_mm_set_sd(double(n)), inverse)));
    };
    return (quotient(red * 255u) & 255u) << 16 | (quotient(green * 255u) & 255u) << 8 | (quotient(blue * 255u) & 255u);
}

// The colours times 255 fit 32 bits where they share a divisor.
inline uint32_t MotionBlurResample::SharedDivisorColours(const CoverageSum& sum)
{
    return SharedDivisorColours(uint32_t(sum.alphaWeight), uint32_t(sum.red), uint32_t(sum.green),
                                uint32_t(sum.blue));
}

inline bool MotionBlurResample::ResolveOpaqueTotals(const CoverageSum& sum, const BoxTotals& totals, uint32_t* out)
{
    if ((sum.red | sum.green | sum.blue | sum.alphaSum | sum.area | sum.alphaWeight) != 0 || !totals.OnlyOpaque())
        return false;
    alignas(16) uint32_t colours[4];  // B G R A
    _mm_store_si128(reinterpret_cast<__m128i*>(colours), totals.opaqueColours);
    const uint32_t area = totals.opaqueArea;
    const uint32_t most = std::max(std::max(colours[0], colours[1]), colours[2]);
    if (area == 0 || area > 0xFFFFFFu || most > UINT32_MAX / 255u) {
        CoverageSum whole;
        totals.AddTo(&whole);
        ResolveMixedCoverage(whole, out);
        return true;
    }
    *out = 0xFF000000u | SharedDivisorColours(area, colours[2], colours[1], colours[0]);
    return true;
}

inline void MotionBlurResample::ResolveCoverage(const CoverageSum& sum, uint32_t* out)
{
    if (sum.alphaSum != sum.area || sum.alphaWeight == 0 || !ColoursShareADivisor(sum)) {
        ResolveMixedCoverage(sum, out);
        return;
    }
    *out = 0xFF000000u | SharedDivisorColours(sum);
}

inline void MotionBlurResample::IntegrateBox(int32_t x0, int32_t x1, int32_t y0, int32_t y1, CoverageSum* sum) const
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
    if (c1 == c0 + 1 && r1 == r0 + 1) {
        // Most boxes of a footprint about one source pixel wide: four corners, no loops.
        totals.Corners(sourceRows[r0] + c0, sourceRows[r1] + c0, wl, wr, wt, wb);
        totals.AddTo(sum);
        return;
    }
    // The next most common, when opaque: three by two and two by three, no whole pixel.
    if ((c1 == c0 + 2 && r1 == r0 + 1 && totals.OpaqueSixWide(sourceRows[r0] + c0, sourceRows[r1] + c0, wl, wr, wt, wb)) ||
        (c1 == c0 + 1 && r1 == r0 + 2 &&
         totals.OpaqueSixTall(sourceRows[r0] + c0, sourceRows[r0 + 1] + c0, sourceRows[r1] + c0, wl, wr, wt, wb))) {
        totals.AddTo(sum);
        return;
    }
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

inline void MotionBlurResample::AddBox(const SourceBox& box, uint8_t boxClass, CoverageSum* sum) const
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

inline __attribute__((always_inline)) void MotionBlurResample::AddBox(const SourceBox& box, uint8_t boxClass,
                                                                      BoxTotals* totals, CoverageSum* sum) const
{
    if (boxClass == 0) {
        const int32_t x0 = int32_t(box.x0), x1 = int32_t(box.x1), y0 = int32_t(box.y0), y1 = int32_t(box.y1);
        const int32_t c0 = x0 >> 8, r0 = y0 >> 8, columns = (x1 >> 8) - c0, rows = (y1 >> 8) - r0;
        const uint32_t wl = 256u - uint32_t(x0 & 255), wr = uint32_t(x1 & 255);
        const uint32_t wt = 256u - uint32_t(y0 & 255), wb = uint32_t(y1 & 255);
        if (columns == 1 && rows == 1) {
            totals->Corners(sourceRows[r0] + c0, sourceRows[r0 + 1] + c0, wl, wr, wt, wb);
            return;
        }
        if ((columns == 2 && rows == 1 &&
             totals->OpaqueSixWide(sourceRows[r0] + c0, sourceRows[r0 + 1] + c0, wl, wr, wt, wb)) ||
            (columns == 1 && rows == 2 &&
             totals->OpaqueSixTall(sourceRows[r0] + c0, sourceRows[r0 + 1] + c0, sourceRows[r0 + 2] + c0, wl, wr,
                                   wt, wb)))
            return;
    }
    AddBox(box, boxClass, sum);
}
