#include "effects/ripple/RippleProcess.h"

#include "base/Host.h"
#include "effects/ripple/FixedRippleSupport.h"
#include "imaging/JobBatch.h"

#include <memory>
#include <new>

namespace {

// One job per group over the support's table rows; false when the jobs could not be had.
template <class Job>
bool RunPass(RippleProcess& process, WorkerPool* pool)
{
    std::unique_ptr<Job[]> jobs(new (std::nothrow) Job[process.groupCount > 0 ? process.groupCount : 1]);
    if (!jobs)
        return false;
    JobBatch batch(pool);
    for (int32_t g = 0; g < process.groupCount; ++g) {
        jobs[g].support = process.support;
        jobs[g].firstLine = process.firstLine[g];
        jobs[g].lastLine = process.lastLine[g];
        if (!batch.Post(&jobs[g]))
            jobs[g].Run();
    }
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
    SetLineCountAndGroups(s.rows, pool != nullptr ? kMaxGroups : 1);

    if (s.hasDisplacement || s.hasLight) {
        if (!RunPass<RippleMapLineSequence>(*this, pool)) {
            host->ShowOutOfMemoryAlert();
            s.ok = 0;
            return;
        }
    }
    s.displacementTable.reset();

    if (s.hasLight) {
        s.CreateLightMap();
        if (!s.lightMap->ok || !RunPass<RippleLightLineSequence>(*this, pool)) {
            host->ShowOutOfMemoryAlert();
            s.ok = 0;
            return;
        }
    }
    s.polarTable.reset();
    s.lightCells.reset();
}

void RippleMapLineSequence::Run()
{
    FixedRippleSupport& s = *support;
    const int32_t cy = s.centerRow;
    for (int32_t i = firstLine; i <= lastLine; ++i) {
        const int32_t up = cy - i;
        const int32_t down = cy + 1 + i;
        const bool hasUp = up >= 0;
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
