#include "mapping/CylinderGeometryProcess.h"

#include "base/Host.h"
#include "imaging/BalancedGroups.h"
#include "imaging/JobBatch.h"
#include "mapping/CylinderSupport.h"
#include "port/TryAllocate.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>

CylinderGeometryProcess::CylinderGeometryProcess(Host* host, CylinderSupport* support_)
    : LineGroup(host), support(support_)
{
}

void CylinderGeometryProcess::Process()
{
    Host* host = GetHost();
    // One group per share of the pool when the mesh is big enough to gain from it, else one here.
    static WorkCost cost;
    JobBatch batch(host->GetWorkerPool(), cost, int64_t(support->mesh->rows) * support->mesh->cols);
    const bool multiprocessor = batch.HasPool();
    // On the pool the groups are chunks, more than the shares: threads that wake late take less.
    SetLineCountAndGroups(support->mesh->rows, multiprocessor ? kMaxGroups : 1);
    const int32_t shares = std::min(batch.Shares(), groupCount);
    ready = 1;
    // A tilted cylinder crosses only some rows, and those at different widths: each group gets an
    // equal part of the columns mapped, not of the rows. Every row clears its light entries.
    if (groupCount > 1 && support->tilt != 0.0f) {
        const CylinderSupport& s = *support;
        const int64_t fill = s.columns / 32 + 1;
        BalanceGroups(*this, [&s, fill](int32_t row) -> int64_t {
            if (!s.rowTables->inRange[row])
                return fill;
            const int32_t first = std::max(s.mesh->rowFirst[row], 0);
            const int32_t last = std::min(s.mesh->rowLast[row], s.maxColumn);
            return last >= first ? fill + (int64_t(last) - first + 1) : fill;
        });
    }
    std::unique_ptr<CylinderGeometryLineSequence[]> jobs(
        TryAllocationAllowed() ? new (std::nothrow) CylinderGeometryLineSequence[shares > 0 ? shares : 1]
                               : nullptr);
    if (!jobs) {
        host->ShowOutOfMemoryAlert();
        ready = 0;
        return;
    }
    // Only a job on a pool thread keeps from polling the host; share 0 is this thread's.
    for (int32_t k = 0; k < shares; ++k)
        jobs[k].Init(support, multiprocessor && k != 0);
    batch.RunChunks(shares, groupCount, [&](int32_t share, int32_t chunk) {
        CylinderGeometryLineSequence& job = jobs[share];
        job.firstLine = firstLine[chunk];
        job.lastLine = lastLine[chunk];
        job.Run();
    });
}

void CylinderGeometryLineSequence::Run()
{
    CylinderSupport& s = *support;
    // Entries no row reaches hold no light rather than the heap's or the last render's contents.
    if (s.perPointShading && s.shadeRows != nullptr && lastLine >= firstLine)
        std::fill_n(s.shadeRows + ptrdiff_t(firstLine) * s.columns, size_t(lastLine - firstLine + 1) * size_t(s.columns),
                    LightCell{0, 0});
    if (s.tilt == 0.0f) {
        for (int32_t r = firstLine; r <= lastLine; ++r) {
            if (s.cylinderVisible)
                s.MapUntiltedLine(r);
        }
        return;
    }
    for (int32_t r = firstLine; r <= lastLine; ++r) {
        if (s.rowTables->inRange[r])
            s.MapTiltedLine(r, multiprocessor);
    }
}
