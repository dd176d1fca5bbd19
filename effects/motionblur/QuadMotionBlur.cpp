// Quad mode of MotionBlurResample: the source placed on a rectangle moving from a start quad to an
// end quad, cut into sub-frames, each mapped by its own RectangleMapper.
#include "effects/motionblur/MotionBlurResample.h"

#include "effects/motionblur/FourBoxCorners.h"
#include "effects/shared/FixedPoint.h"
#include "effects/rectangle/RectangleMapper.h"
#include "effects/shared/ThrowingEffectArray.h"
#include "imaging/PixWorld.h"
#include "imaging/SampledPixWorld.h"
#include "port/TryAllocate.h"

#include <emmintrin.h>

#include <algorithm>
#include <type_traits>
#include <utility>

MotionBlurResample::MotionBlurResample(const PixWorld* src, int32_t height, int32_t width, int32_t exponent, uint8_t q,
                                       const FloatPoint* startQuad, const FloatPoint* endQuad)
{
    try {
        // Both quads are read as four points each, and a height of zero is accepted. This throw
        // also passes through the catch below, so FreeBuffers must cope with an object that
        // nothing has set up yet.
        if (startQuad == nullptr || endQuad == nullptr || height < 0)
            throw LException(paramErr);
        SetUpCommon(src, width, exponent, q);
        // The height and the interval count must be in place before BuildSubFrames, which reads
        // them for its mappers and its time steps.
        destinationHeight = height;
        intervals = 1 << n;
        // Quality 1 and 2 sweep from mapper j to mapper j + 1, so the last interval needs one
        // mapper more. With n = 3 there are 8 intervals, and 9 samples unless quality is 0.
        samples = quality != 0 ? intervals + 1 : intervals;
        BuildSubFrames(startQuad, endQuad);
        if (quality == 3) {
            // Bilinear sampling with its own row table.
            sampler = TryNew<SampledPixWorld>(*src, uint8_t(0), uint8_t(SampledPixWorld::kBilinearSampling));
            if (sampler == nullptr || !sampler->ok)
                throw LException(memFullErr);
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so what was
        // allocated so far is released here.
        FreeBuffers();
        throw;
    }
}

void MotionBlurResample::BuildSubFrames(const FloatPoint* a, const FloatPoint* b)
{
    for (int32_t i = 0; i < samples; ++i) {
        // The divisor is intervals, not samples. With 4 intervals quality 0 gets t = 0, 0.25, 0.5
        // and 0.75 and stops short of the end quad, while the other qualities get a fifth sample
        // at t = 1.
        const float t = float(i) / float(intervals);
        FloatPoint quad[4];
        LerpPoints(a, b, quad, t, 4);
        // A sub-frame without its mapper cannot be rendered: the resampler is refused.
        mappers[i] = TryNew<RectangleMapper>(quad, *source, destinationHeight, destinationWidth);
        if (mappers[i] == nullptr)
            throw LException(memFullErr);
        mappers[i]->GetFootprint(&footprintWidths[i], &footprintHeights[i], &footprintAreas[i]);
        // Quality 3 adds these halves to go from the low corner of a footprint to its middle.
        halfWidths[i] = footprintWidths[i] / 2;
        halfHeights[i] = footprintHeights[i] / 2;
        if (mappers[i]->tooLarge)
            anyTooLarge = 1;
    }
}

// Writes only the columns from first up to end; the rest of row keeps what the caller put there,
// and one oversized placement leaves the whole row untouched. The mappers hold the current line's
// state, so two lines cannot be resampled through the same object at once.
void MotionBlurResample::ResampleQuadRow(int32_t line, uint32_t* row)
{
    if (anyTooLarge)
        return;
    // Every sub-frame's span counts: a placement that passes wider between the first and the last
    // still covers its columns.
    int32_t first = destinationWidth, end = 0;
    for (int32_t i = 0; i < samples; ++i) {
        mappers[i]->SetRow(line);
        mappers[i]->SetRowSpan(line);
        // Spans 10..20 and 15..30 join to 10..30, so each branch below has to deal with columns
        // that some sub-frame does not reach.
        first = std::min(first, mappers[i]->spanFirst);
        end = std::max(end, mappers[i]->spanEnd);
    }
    // One or two intervals do not fill a group of four and take the scalar quality 0 branch below.
    if (quality == 0 && intervals % 4 == 0) {
        RenderFourSubFrameBoxes(first, end, row);
        return;
    }
    for (int32_t c = first; c < end; ++c) {
        CoverageSum sum;
        if (quality == 3) {
            for (int32_t j = 0; j < intervals; ++j) {
                const RectangleMapper& m = *mappers[j];
                if (c < m.spanFirst || c >= m.spanEnd) {
                    // A sub-frame that misses this column adds area but no pixel.
                    sum.area += 256u;
                    continue;
                }
                // The vertical place comes first. The sum is saturated to 32 bits, so a place far
                // off the source stays at the far end instead of wrapping round to the other side.
                const int32_t position[2] = {SaturatingTrunc(double(m.SourceV(c) + halfHeights[j])),
                                             SaturatingTrunc(double(m.SourceH(c) + halfWidths[j]))};
                uint32_t pixel;
                sampler->SampleBilinear(position, &pixel);
                sum.AddRowPixel(pixel);
            }
        } else if (quality == 0) {
            BoxTotals totals;
            for (int32_t j = 0; j < intervals; ++j) {
                const RectangleMapper& m = *mappers[j];
                if (c < m.spanFirst || c >= m.spanEnd) {
                    sum.area += uint64_t(footprintAreas[j]);
                    continue;
                }
                // The ends are formed in 64 bits, so adding the footprint cannot wrap.
                const int64_t h = m.SourceH(c), v = m.SourceV(c);
                const SourceBox box{h, h + footprintWidths[j], v, v + footprintHeights[j]};
                AddBox(box, ClassifyBox(box.x0, box.x1, box.y0, box.y1), &totals, &sum);
            }
            // AddBox may leave part of its result in totals, which must be merged once, after the
            // last sub-frame and before the pixel is resolved.
            totals.AddTo(&sum);
        } else {
            // Swept boxes are larger: the plain call.
            for (int32_t j = 0; j < intervals; ++j) {
                // Neighbouring placements are paired without a span test, so a box may lie outside
                // its mapper's span and is left to ClassifyBox and AddBox.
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
                        // Edges at 100 and 200 give q = 25 and become 125 and 175, the middle half
                        // of the move. Edges at 100 and 60 give -10 and become 90 and 70.
                        const int64_t q = (*edge.second - *edge.first) >> 2;
                        *edge.first += q;
                        *edge.second -= q;
                    }
                }
                // The smallest box around both placements: 0..10 and 6..16 give 0..16.
                const SourceBox box{std::min(x0a, x0b), std::max(x1a, x1b), std::min(y0a, y0b), std::max(y1a, y1b)};
                AddBox(box, ClassifyBox(box.x0, box.x1, box.y0, box.y1), &sum);
            }
        }
        ResolveCoverage(sum, &row[c]);
    }
}

namespace {

// Collects column c from four separate tables, as SSE2 has no gather; lane i belongs to arrays[i].
inline __m128i Lanes(const int32_t* const* arrays, int32_t c)
{
    return _mm_setr_epi32(arrays[0][c], arrays[1][c], arrays[2][c], arrays[3][c]);
}

// Lanes where a + b, wrapped to 32 bits, is not the signed sum: all ones.
inline __m128i SumWraps(__m128i a, __m128i b, __m128i sum)
{
    // A sum has wrapped just when its sign differs from both operands' signs. For 2147483647 + 1
    // both exclusive ors have the top bit set, and the shift spreads it over the lane.
    return _mm_srai_epi32(_mm_and_si128(_mm_xor_si128(a, sum), _mm_xor_si128(b, sum)), 31);
}

}  // namespace

// Does the work of the scalar quality 0 loop, four sub-frames at a time. It needs intervals to be
// a multiple of four and the mappers already set to the line, because their row bases and spans
// are copied once before the column loop.
void MotionBlurResample::RenderFourSubFrameBoxes(int32_t c, int32_t end, uint32_t* row)
{
    // Per group of four sub-frames, what stays the same along the row.
    struct Group {
        __m128i baseH, baseV, width, height, spanFirst, spanEnd;
        const int32_t* columnsH[4];
        const int32_t* columnsV[4];
    };
    Group groups[kMaxSamples / 4];
    const int32_t groupCount = intervals / 4;
    for (int32_t g = 0; g < groupCount; ++g) {
        const RectangleMapper* const* m = mappers + 4 * g;
        Group& group = groups[g];
        group.baseH = _mm_setr_epi32(m[0]->rowHBase, m[1]->rowHBase, m[2]->rowHBase, m[3]->rowHBase);
        group.baseV = _mm_setr_epi32(m[0]->rowVBase, m[1]->rowVBase, m[2]->rowVBase, m[3]->rowVBase);
        group.width = _mm_loadu_si128(reinterpret_cast<const __m128i*>(footprintWidths + 4 * g));
        group.height = _mm_loadu_si128(reinterpret_cast<const __m128i*>(footprintHeights + 4 * g));
        group.spanFirst = _mm_setr_epi32(m[0]->spanFirst, m[1]->spanFirst, m[2]->spanFirst, m[3]->spanFirst);
        group.spanEnd = _mm_setr_epi32(m[0]->spanEnd, m[1]->spanEnd, m[2]->spanEnd, m[3]->spanEnd);
        for (int32_t i = 0; i < 4; ++i) {
            group.columnsH[i] = m[i]->columnH;
            group.columnsV[i] = m[i]->columnV;
        }
    }
    const __m128i xMinLanes = _mm_set1_epi32(xMin), xLimitLanes = _mm_set1_epi32(xLimit);
    const __m128i yMinLanes = _mm_set1_epi32(yMin), yLimitLanes = _mm_set1_epi32(yLimit);
    // SSE2 compares integers only for greater or less, so "at least" is written as the inverse of
    // a greater-than, using these ones.
    const __m128i ones = _mm_set1_epi32(-1);
    alignas(16) int32_t boxes[4][4];
    for (; c < end; ++c) {
        CoverageSum sum;
        BoxTotals totals;
        const __m128i column = _mm_set1_epi32(c);
        for (int32_t g = 0; g < groupCount; ++g) {
            const Group& group = groups[g];
            const int32_t k = 4 * g;
            const __m128i offsetH = Lanes(group.columnsH, c), offsetV = Lanes(group.columnsV, c);
            const __m128i x0 = _mm_add_epi32(group.baseH, offsetH), y0 = _mm_add_epi32(group.baseV, offsetV);
            const __m128i x1 = _mm_add_epi32(x0, group.width), y1 = _mm_add_epi32(y0, group.height);
            // Bit i is set where the column is outside sub-frame i's span. With a span of 10..20,
            // column 19 is inside and column 20 is out.
            const int32_t outside = _mm_movemask_ps(_mm_castsi128_ps(
                _mm_or_si128(_mm_cmpgt_epi32(group.spanFirst, column),
                             _mm_andnot_si128(_mm_cmpgt_epi32(group.spanEnd, column), ones))));
            // ClassifyBox's class 0 on exact 32-bit ends; a lane that wrapped or is not class 0 takes
            // the 64-bit steps.
            const __m128i wraps = _mm_or_si128(
                _mm_or_si128(SumWraps(group.baseH, offsetH, x0), SumWraps(group.baseV, offsetV, y0)),
                _mm_or_si128(SumWraps(x0, group.width, x1), SumWraps(y0, group.height, y1)));
            // A lane stays out of this mask only if nothing wrapped, both low ends reach their
            // minimum and both high ends stay below their limit.
            const __m128i other = _mm_or_si128(
                wraps, _mm_or_si128(_mm_or_si128(_mm_cmpgt_epi32(xMinLanes, x0),
                                                 _mm_andnot_si128(_mm_cmpgt_epi32(xLimitLanes, x1), ones)),
                                    _mm_or_si128(_mm_cmpgt_epi32(yMinLanes, y0),
                                                 _mm_andnot_si128(_mm_cmpgt_epi32(yLimitLanes, y1), ones))));
            // Removing the outside lanes keeps the two masks apart, so a sub-frame is never
            // counted both as bare area and as a box.
            const int32_t scalar = _mm_movemask_ps(_mm_castsi128_ps(other)) & ~outside;
            FourBoxCorners four;
            four.Plan(x0, x1, y0, y1, scalar | outside);
            // The ends are stored only if some lane will need the plain AddBox below. With corners
            // 13 and outside 2 the masks make 15 and the stores are skipped.
            if ((four.corners | scalar | outside) != 15) {
                _mm_store_si128(reinterpret_cast<__m128i*>(boxes[0]), x0);
                _mm_store_si128(reinterpret_cast<__m128i*>(boxes[1]), x1);
                _mm_store_si128(reinterpret_cast<__m128i*>(boxes[2]), y0);
                _mm_store_si128(reinterpret_cast<__m128i*>(boxes[3]), y1);
            }
            TakeEachLane([&](auto lane) __attribute__((always_inline)) {
                // The lane number must be a compile-time constant because it is a template
                // argument of Take. A return inside this lambda ends one lane, not the column.
                constexpr int32_t i = decltype(lane)::value;
                if (four.Take<i>(sourceRows, &totals))
                    return;
                if (outside >> i & 1) {
                    sum.area += uint64_t(footprintAreas[k + i]);
                } else if (scalar >> i & 1) {
                    // The 32-bit lanes may have wrapped here, so the box is worked out again in 64
                    // bits.
                    const RectangleMapper& m = *mappers[k + i];
                    const int64_t h = m.SourceH(c), v = m.SourceV(c);
                    const SourceBox box{h, h + footprintWidths[k + i], v, v + footprintHeights[k + i]};
                    AddBox(box, ClassifyBox(box.x0, box.x1, box.y0, box.y1), &totals, &sum);
                } else {
                    // The lane tests have already established class 0, so ClassifyBox is not
                    // called.
                    AddBox(SourceBox{boxes[0][i], boxes[1][i], boxes[2][i], boxes[3][i]}, 0, &totals, &sum);
                }
            });
        }
        // Mostly every box is a block of opaque corners: the pixel resolves from the 32-bit totals.
        if (ResolveOpaqueTotals(sum, totals, &row[c]))
            continue;
        totals.AddTo(&sum);
        ResolveCoverage(sum, &row[c]);
    }
}
