/*
 * Converts the relative parameters to pixels, builds the sampler and the geometry, and runs a
 * BulgeProcess whose workers fill the target. Workers hold only pointers to the geometry and the
 * sampler, which live in RenderBulgeFilter's frame and must outlast them. Within an active row a
 * worker copies up to the span, samples inside it and copies the rest, while an inactive row is
 * copied whole.
 */
#include "effects/bulge/BulgeProcess.h"

#include "base/Host.h"
#include "effects/shared/NearestRow.h"
#include "effects/shared/QuadSampler.h"
#include "imaging/BalancedGroups.h"
#include "imaging/LookupTables.h"
#include "imaging/SineTable.h"
#include "imaging/WorkerPool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// Parameters are outside input: what is not a number counts as 0.
inline float Finite(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

// The sign survives the root, so a negative height still pinches: 0.02 gives 0.4 and -0.02 gives
// -0.4.
inline float SignedRoot(float v)
{
    const float root = float(std::sqrt(8.0 * std::fabs(double(v))));
    return v < 0.0f ? -root : root;
}

}  // namespace

void RenderBulgeFilter(Host* host, PixWorld* source, PixWorld* target, float height, float perspective, float radius,
                       float stretchAngle, float stretch, float taper, uint8_t pinMode, float centreX, float centreY,
                       uint8_t field, uint8_t quality)
{
    stretch = Finite(stretch);
    // The geometry keeps the squared stretch in steps of 1/256. At 0.1 that is 2/256, but below
    // 1/16 it would truncate to 0 and collapse the ellipse.
    if (!(stretch >= 0.1f))
        stretch = 0.1f;
    const float s1 = std::max(stretch, 1.0f);
    // Both tables are shared globals, so they are filled before any worker starts reading them.
    gArcTanDegrees8.BuildArcTanDegreeTable8();
    BuildSineTable(gSineTable, false);

    const int32_t W = source->Width();
    const int32_t H = source->Height();
    if (W <= 0 || H <= 0 || !source->HasPixels() || !target->HasPixels() || target->Width() < W ||
        target->Height() < H)
        return;
    // The map's and the sampling's batches follow each other.
    PoolHold poolHold(PoolToHoldForRender(host->GetWorkerPool()));
    const bool best = quality == 2;
    const float cx = Finite(centreX) * float(W);
    const float cy = Finite(centreY) * float(H);
    const float h = SignedRoot(Finite(height)) * float(W);
    float p = SignedRoot(Finite(perspective)) * float(W);
    // For a raised bump the perspective is counted from its top. With h = 10 and p = 10 the sum is
    // 20, so the centre's factor is 1 - 10/20 = 0.5; without the addition it would be 0.
    if (h > 0.0f)
        p += h;
    // D is p times the radius and gets divided by, so p must not be zero. Tiny negative values
    // become positive as well.
    if (std::fabs(p) < 0.01f)
        p = 0.01f;
    const float r = std::max(Finite(radius), 0.0f) * float(W);
    const float T = r * 0.01f * Finite(taper);

    SampledPixWorld sampler(*source, H, W, field, best ? SampledPixWorld::kAreaSampling
                                                       : SampledPixWorld::kNearestSampling);
    // The nearest sampler reads through its row table: without it nothing may be sampled.
    if (!sampler.ok)
        return;
    BulgeGeometry geometry(cy, cx, h, r, p, Finite(stretchAngle), stretch, s1, T, H, W, field, pinMode, &sampler,
                           best ? 1 : 0);
    if (!geometry.ok) {
        host->ShowOutOfMemoryAlert();
        return;
    }
    BulgeProcess process(host, target, source, &geometry, &sampler, best);
    process.Process();
}

BulgeProcess::BulgeProcess(Host* host, PixWorld* target, PixWorld* source, const BulgeGeometry* geometry_,
                           const SampledPixWorld* sampler_, bool best_)
    : FilterProcess(host, target, source), geometry(geometry_), sampler(sampler_), best(best_ ? 1 : 0)
{
}

void BulgeProcess::CutGroupsByWork()
{
    // Rows outside the bulge are only copied: even bands would leave the middle ones nearly all
    // the sampling. Each row weighs its sampled columns plus what the row costs on its own.
    const BulgeGeometry& g = *geometry;
    const int32_t W = destination->Width();
    const int64_t kRowOverhead = 16;
    // A row with 100 sampled columns weighs 116 against 16 for a copied one. The test against g.H
    // leaves rows below the source at the base weight and off the geometry's tables.
    BalanceGroups(*this, [&](int32_t i) {
        return kRowOverhead +
               (i < g.H && g.IsActive(i) ? std::max<int64_t>(0, std::min(g.right[i], W) - int64_t(g.left[i])) : 0);
    });
}

void BulgeProcess::Process()
{
    // The groups must have their final rows before the workers are started on them.
    CutGroupsByWork();
    RunWorkers<BulgeLineSequence>([this](BulgeLineSequence& worker, int32_t) {
        InitProcessWorker(&worker, this, 0, 0xFFFFFFFFu, 0, 1, 0);
        worker.Init(geometry, sampler, best);
        return worker.ok != 0;
    });
}

void BulgeLineSequence::Init(const BulgeGeometry* geometry_, const SampledPixWorld* sampler_, uint8_t best_)
{
    geometry = geometry_;
    sourceSampler = sampler_;
    best = best_;
}

void BulgeLineSequence::Run()
{
    if (!ok)
        return;
    const BulgeGeometry& g = *geometry;
    PixWorld* destination = process->destination;
    const PixWorld* source = process->source;
    const int32_t W = width;
    MappedPoint* upper = rowBufferA;
    MappedPoint* lower = rowBufferB;
    bool sampledBefore = false;
    const uint32_t limitV = uint32_t(g.H) << 8;
    const uint32_t limitH = uint32_t(W) << 8;

    for (int32_t i = firstLine; i <= lastLine; ++i) {
        if (AbortRequested(i))
            return;
        uint32_t* dst = destination->PixelRow(i);
        const uint32_t* src = source->PixelRow(i);
        if (!g.IsActive(i)) {
            std::memcpy(dst, src, size_t(W) * 4);
            continue;
        }
        // Only the first active row a worker meets maps both of its edges. Later rows find their
        // upper edge already in place, because the swap below hands over the previous lower one.
        // This relies on the active rows being one unbroken run, as they are for a circle's
        // chords: after a gap, upper would hold an outdated row.
        if (best) {
            if (!sampledBefore)
                g.MapGridRow(i, upper);
            g.MapGridRow(i + 1, lower);
        } else {
            g.MapGridRow(i, upper);
        }
        const int32_t a = g.left[i];
        // Raising b to at least a prevents a negative sample count, and the copied, sampled and
        // copied parts meet without gap or overlap.
        const int32_t b = std::max(a, std::min(g.right[i], W));
        std::memcpy(dst, src, size_t(a) * 4);
        if (best) {
            if (sampledBefore)
                SampleQuadRowCached(sampler, upper + a, lower + a, dst + a, i, a, b);
            else
                SampleQuadRow(sampler, upper + a, lower + a, dst + a, i, a, b);
        } else {
            SampleNearestRow(*sourceSampler, upper + a, dst + a, b - a, limitV, limitH);
        }
        std::memcpy(dst + b, src + b, size_t(W - b) * 4);
        sampledBefore = true;
        // Draft maps upper afresh for each active row, so there the swap has no effect on the
        // result.
        std::swap(upper, lower);
    }
}
