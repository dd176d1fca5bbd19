// Quad mode of MotionBlurResample: the source placed on a rectangle moving from a start quad to an
// end quad, cut into sub-frames, each mapped by its own RectangleMapper.
#include "effects/motionblur/MotionBlurResample.h"

#include "effects/shared/FixedPoint.h"
#include "effects/rectangle/RectangleMapper.h"
#include "effects/shared/ThrowingEffectArray.h"
#include "imaging/PixWorld.h"
#include "imaging/SampledPixWorld.h"
#include "port/TryAllocate.h"

#include <algorithm>
#include <utility>

MotionBlurResample::MotionBlurResample(const PixWorld* src, int32_t height, int32_t width, int32_t exponent, uint8_t q,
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

void MotionBlurResample::BuildSubFrames(const FloatPoint* a, const FloatPoint* b)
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
            BoxTotals totals;
            for (int32_t j = 0; j < intervals; ++j) {
                const RectangleMapper& m = *mappers[j];
                if (c < m.spanFirst || c >= m.spanEnd) {
                    sum.area += uint64_t(footprintAreas[j]);
                    continue;
                }
                const int64_t h = m.SourceH(c), v = m.SourceV(c);
                const SourceBox box{h, h + footprintWidths[j], v, v + footprintHeights[j]};
                AddBox(box, ClassifyBox(box.x0, box.x1, box.y0, box.y1), &totals, &sum);
            }
            totals.AddTo(&sum);
        } else {
            // Swept boxes are larger: the plain call.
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
