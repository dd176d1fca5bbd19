/*
 * Fills the support's coordinate map and then its light map by running row jobs over the worker
 * pool. Process runs the two passes in turn through RunPass, which cuts the table rows into groups
 * and returns only when all of them are done. Each job walks its rows and calls the support's row
 * operation that fits the symmetry, the stretch and the grid rows that exist. The passes share the
 * support's tables, which Process frees as soon as no later step here needs them.
 */
#include "effects/ripple/RippleProcess.h"

#include "base/Host.h"
#include "effects/ripple/FixedRippleSupport.h"
#include "imaging/JobBatch.h"

#include <memory>
#include <new>

namespace {

// One job per share of the support's table rows over the pool, when the pass is big enough to
// gain from it, the first share run here; one group here otherwise. False when the jobs could not
// be had.
template <class Job>
bool RunPass(RippleProcess& process, WorkerPool* pool, WorkCost& cost)
{
    // The size of the pass is counted in map cells: table rows times the W + 1 grid columns.
    JobBatch batch(pool, cost, int64_t(process.support->rows) * (process.support->W + 1));
    process.SetLineCountAndGroups(process.support->rows, batch.Shares());
    std::unique_ptr<Job[]> jobs(new (std::nothrow) Job[process.groupCount > 0 ? process.groupCount : 1]);
    if (!jobs)
        return false;
    for (int32_t g = 0; g < process.groupCount; ++g) {
        jobs[g].support = process.support;
        jobs[g].firstLine = process.firstLine[g];
        jobs[g].lastLine = process.lastLine[g];
    }
    // A job that cannot be posted runs on this thread at once, so no group of rows is lost.
    for (int32_t g = 1; g < process.groupCount; ++g)
        if (!batch.Post(&jobs[g]))
            batch.RunHere(&jobs[g]);
    if (process.groupCount > 0)
        batch.RunHere(&jobs[0]);
    // The jobs array is freed on return and the caller then frees tables the jobs read, so every
    // job must have ended here.
    batch.Wait();
    return true;
}

}  // namespace

RippleProcess::RippleProcess(Host* host, FixedRippleSupport* support_) : LineGroup(host), support(support_) {}

RippleProcess::~RippleProcess() = default;

void RippleProcess::Process()
{
    Host* host = GetHost();
    FixedRippleSupport& s = *support;
    WorkerPool* pool = host->GetWorkerPool();
    if (s.rows < 1)
        return;
    // Static, so each pass keeps its own cost record from one render to the next.
    static WorkCost mapCost, lightCost;

    // Light alone needs this pass too: the row operations set each map row's first and last column
    // and its active flag even without displacement.
    if (s.hasDisplacement || s.hasLight) {
        if (!RunPass<RippleMapLineSequence>(*this, pool, mapCost)) {
            host->ShowOutOfMemoryAlert();
            s.ok = 0;
            return;
        }
    }
    // Only the map pass reads this table, so it is released before the light map is allocated.
    s.displacementTable.reset();

    if (s.hasLight) {
        s.CreateLightMap();
        if (!s.lightMap->ok || !RunPass<RippleLightLineSequence>(*this, pool, lightCost)) {
            host->ShowOutOfMemoryAlert();
            s.ok = 0;
            return;
        }
    }
    // The polar table serves both passes and can go only now.
    s.polarTable.reset();
    s.lightCells.reset();
}

void RippleMapLineSequence::Run()
{
    FixedRippleSupport& s = *support;
    const int32_t cy = s.centerRow;
    for (int32_t i = firstLine; i <= lastLine; ++i) {
        // Table row i stands for one grid row on each side of the centre: with cy = 100, row 0
        // gives 100 and 101, row 120 gives -20, which is outside, and 221. Different i never meet
        // in a grid row, so the jobs write without locks.
        const int32_t up = cy - i;
        const int32_t down = cy + 1 + i;
        const bool hasUp = up >= 0;
        // Grid rows run from 0 to H inclusive, one more than the image has.
        const bool hasDown = down <= s.H;
        if (s.symmetric) {
            if (hasUp && hasDown)
                s.MapRowPair(i, up, down);
            else if (hasUp)
                s.MapUpperRow(i, up);
            else if (hasDown)
                s.MapLowerRow(i, down);
        } else if (s.ring->spanValid[i]) {
            if (hasUp && hasDown)
                s.MapRowPairOblique(i, up, down);
            else if (hasUp)
                s.MapUpperRowOblique(i, up);
            else if (hasDown)
                s.MapLowerRowOblique(i, down);
        }
    }
}

void RippleLightLineSequence::Run()
{
    FixedRippleSupport& s = *support;
    const int32_t cy = s.centerRow;
    for (int32_t i = firstLine; i <= lastLine; ++i) {
        const int32_t up = cy - i;
        const int32_t down = cy + 1 + i;
        const bool hasUp = up >= 0;
        const bool hasDown = down <= s.H;
        if (s.symmetric) {
            // Unstretched light depends on distance alone and is interpolated from the profiles;
            // the stretched rows read the light cells instead.
            if (!s.stretched) {
                if (hasUp && hasDown)
                    s.LightRowPair(i, up, down);
                else if (hasUp)
                    s.LightUpperRow(i, up);
                else if (hasDown)
                    s.LightLowerRow(i, down);
            } else {
                if (hasUp && hasDown)
                    s.LightRowPairStretched(i, up, down);
                else if (hasUp)
                    s.LightUpperRowStretched(i, up);
                else if (hasDown)
                    s.LightLowerRowStretched(i, down);
            }
        } else if (s.ring->spanValid[i]) {
            // Bit 1 reports the upper row as written, bit 2 the lower, so 3 means both. Only
            // written rows are smoothed, as a row whose span misses the grid is left untouched.
            uint8_t written = 0;
            if (hasUp && hasDown)
                written = s.LightRowPairOblique(i, up, down);
            else if (hasUp)
                written = s.LightUpperRowOblique(i, up);
            else if (hasDown)
                written = s.LightLowerRowOblique(i, down);
            if (written & 1)
                s.lightMap->SmoothRow(up, cy);
            if (written & 2)
                s.lightMap->SmoothRow(down, cy);
        }
    }
}
