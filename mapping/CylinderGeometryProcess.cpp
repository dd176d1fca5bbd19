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
    WorkerPool* pool = host->GetWorkerPool();
    const bool multiprocessor = pool != nullptr;
    SetLineCountAndGroups(support->mesh->rows, multiprocessor ? kMaxGroups : 1);
    ready = 1;
    std::unique_ptr<CylinderGeometryLineSequence[]> jobs(
        TryAllocationAllowed() ? new (std::nothrow) CylinderGeometryLineSequence[groupCount > 0 ? groupCount : 1]
                               : nullptr);
    if (!jobs) {
        host->ShowOutOfMemoryAlert();
        ready = 0;
        return;
    }
    JobBatch batch(pool);
    for (int32_t g = 0; g < groupCount; ++g) {
        CylinderGeometryLineSequence& job = jobs[g];
        job.Init(support, multiprocessor);
        job.firstLine = firstLine[g];
        job.lastLine = lastLine[g];
        if (!batch.Post(&job)) {
            // Run here, where polling the host is allowed.
            job.multiprocessor = false;
            job.Run();
        }
    }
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
