/*
 * Renders one frame of the ripple in stages: the settings are made finite and turned from
 * fractions into pixels, the sine, arc tangent and wave tables are built, and a FixedRippleSupport
 * is set up from them. RippleProcess then fills that support's coordinate map and light map, and
 * DistortionProcess resamples the source through them into the target. The support's ok and
 * aborted flags are checked between the stages. Only the plain copy and the last stage are handed
 * the target to write, so a return in between leaves it as it was.
 */
#include "effects/ripple/RenderRippleFilter.h"

#include "base/Host.h"
#include "effects/distortion/DistortionProcess.h"
#include "effects/ripple/FixedRippleSupport.h"
#include "effects/ripple/RippleParams.h"
#include "effects/ripple/RippleProcess.h"
#include "effects/shared/WaveTable.h"
#include "imaging/LookupTables.h"
#include "imaging/SampledPixWorld.h"
#include "imaging/SineTable.h"
#include "imaging/WorkerPool.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// An infinity becomes 0 just as a NaN does.
void Finite(float* v)
{
    if (!std::isfinite(*v))
        *v = 0.0f;
}

// Settings are outside input: values that are not numbers count as 0, fractions that only make
// sense within their sliders' ranges are held there.
void SanitizeRippleParams(RippleParams* p)
{
    float* fields[] = {&p->centerX, &p->centerY, &p->waveWidth, &p->height, &p->angularHeight, &p->radius,
                       &p->stretch, &p->phase, &p->angle, &p->chaosBlend, &p->chaos, &p->insideRadius,
                       &p->falloff, &p->distortion, &p->lightPhaseOffset, &p->lightOffset, &p->lightWidth,
                       &p->lightWidth2, &p->lightAngle, &p->lightElevation, &p->lightFocus, &p->lightConstant1,
                       &p->lightConstant2, &p->edgeFraction};
    for (float* f : fields)
        Finite(f);
    // Runs after the loop, so both clamps compare finite numbers only.
    p->falloff = std::min(std::max(p->falloff, -1.0f), 1.0f);
    p->insideRadius = std::max(p->insideRadius, 0.0f);
}

void CopyRows(const PixWorld* source, PixWorld* target)
{
    // The smaller of each pair of sizes bounds the copy, and rows are addressed one by one, so the
    // two worlds need not share a stride.
    const int32_t rows = std::min(source->Height(), target->Height());
    const int32_t width = std::min(source->Width(), target->Width());
    if (!source->HasPixels() || !target->HasPixels() || width <= 0)
        return;
    for (int32_t y = 0; y < rows; ++y)
        std::memcpy(target->PixelRow(y), source->PixelRow(y), size_t(width) * 4);
}

}  // namespace

void RenderRippleFilter(Host* host, PixWorld* source, PixWorld* target, RippleParams* params, uint8_t quality,
                        uint8_t field, const void*, int32_t, const void*)
{
    RippleParams& p = *params;
    // The record belongs to the caller and is changed in place, so it serves one render: a second
    // call would scale the sizes by the width again and flip the angle back.
    SanitizeRippleParams(&p);
    // A radius that is not positive ripples nothing.
    if (!(p.radius > 0.0f) ||
        (p.height == 0.0f && p.angularHeight == 0.0f && p.lightLevel == 0 && p.mix == 256)) {
        CopyRows(source, target);
        return;
    }
    p.angle = -p.angle;
    // Works on fractions, before the scaling to pixels. With intensity 2 a height of 0.03125
    // becomes 0.3125 and a wave width of 0.0625 becomes 0.3125; intensity 1 falls to the default
    // and changes nothing.
    switch (p.intensity) {
    case 0:
        p.height /= 10.0f;
        p.angularHeight /= 10.0f;
        break;
    case 2:
        p.height *= 10.0f;
        p.angularHeight *= 10.0f;
        p.waveWidth *= 5.0f;
        break;
    case 3:
        p.height *= 100.0f;
        p.angularHeight *= 100.0f;
        p.waveWidth *= 100.0f;
        break;
    default:
        break;
    }
    gArcTanTable.BuildArcTanTable();
    if (!(p.stretch >= 0.1f))
        p.stretch = 0.1f;

    const int32_t W = source->Width();
    const int32_t H = source->Height();
    if (W <= 0 || H <= 0 || !source->HasPixels() || !target->HasPixels() || target->Width() < W ||
        target->Height() < H)
        return;
    const int32_t half = W / 2;
    const float centreRow = p.centerY * float(H);
    const float centreColumn = p.centerX * float(W);
    p.waveWidth *= float(W);
    p.radius *= float(W);
    p.insideRadius *= float(W);
    // Both heights scale by half the width, unlike the radii and the wave width: 0.03125 on 640
    // columns gives 10 pixels.
    p.height *= float(half);
    p.angularHeight *= float(half);
    // At least one pixel, which keeps the division below finite and its result at 180 or less.
    if (!(p.waveWidth >= 1.0f))
        p.waveWidth = 1.0f;
    // A wave width of 40 pixels gives 4.5 degrees a pixel, so a full turn of the wave spans 80
    // pixels.
    const float degreesPerPixel = 180.0f / p.waveWidth;

    // The ring tables', the map's and the sampling's batches follow each other.
    PoolHold poolHold(PoolToHoldForRender(host->GetWorkerPool()));
    // The map rows take their sines from this global table, so it has to be filled before the
    // support and its jobs use it.
    BuildSineTable(gSineTable, false);
    WaveTable table;
    if (p.chaosBlend > 0.0f)
        table.BuildBlended(p.waveform, p.chaos, p.chaosBlend);
    else
        BuildWaveTables(table, p.waveform, true);
    table.Normalize();
    table.ApplyDistortion(p.distortion);

    const bool best = quality == 2;
    SampledPixWorld sampler(*source, H, W, field, best ? SampledPixWorld::kAreaSampling
                                                       : SampledPixWorld::kNearestSampling);
    // The nearest sampler reads through its row table: without it nothing may be sampled.
    if (!sampler.ok)
        return;
    FixedRippleSupport support(host, &sampler, centreRow, centreColumn, source, p, table, degreesPerPixel);
    if (!support.ok) {
        host->ShowOutOfMemoryAlert();
        return;
    }
    if (support.aborted)
        return;
    RippleProcess ripple(host, &support);
    ripple.Process();
    // Process shows its own alert before it clears ok, so none is raised here.
    if (support.aborted || !support.ok)
        return;

    // The support keeps ownership of both maps and has to outlive the distortion pass that reads
    // them.
    CoordinateMap* map = support.coordinateMap.get();
    if (support.hasLight) {
        DistortionProcess distortion(host, target, source, map, &sampler, best, p.pinMode, p.lightColor,
                                     support.lightMap.get(), p.applyMode, p.mix, support.hasDisplacement != 0,
                                     p.edgeFraction);
        distortion.Process();
    } else {
        DistortionProcess distortion(host, target, source, map, &sampler, best, p.pinMode, p.edgeFraction);
        distortion.Process();
    }
}
