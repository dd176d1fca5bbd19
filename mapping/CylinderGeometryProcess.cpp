#include "mapping/CylinderGeometryProcess.h"

#include "base/Host.h"
#include "imaging/JobBatch.h"
#include "mapping/CylinderSupport.h"
#include "port/TryAllocate.h"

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
    SetLineCountAndGroups(support->mesh->rows, batch.Shares());
    ready = 1;
    std::unique_ptr<CylinderGeometryLineSequence[]> jobs(
        TryAllocationAllowed() ? new (std::nothrow) CylinderGeometryLineSequence[groupCount > 0 ? groupCount : 1]
                               : nullptr);
    if (!jobs) {
        host->ShowOutOfMemoryAlert();
        ready = 0;
        return;
    }
    for (int32_t g = 0; g < groupCount; ++g) {
        CylinderGeometryLineSequence& job = jobs[g];
        // Only a job on a pool thread keeps from polling the host.
        job.Init(support, multiprocessor && g != 0);
        job.firstLine = firstLine[g];
        job.lastLine = lastLine[g];
    }
    for (int32_t g = 1; g < groupCount; ++g) {
        CylinderGeometryLineSequence& job = jobs[g];
        if (!batch.Post(&job)) {
            // Run here, where polling the host is allowed.
            job.multiprocessor = false;
            batch.RunHere(&job);
        }
    }
    if (groupCount > 0)
        batch.RunHere(&jobs[0]);
    batch.Wait();
}

void CylinderGeometryLineSequence::Run()
{
    CylinderSupport& s = *support;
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
