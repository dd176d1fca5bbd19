#include "mapping/CylinderGeometryProcess.h"

#include "base/Host.h"
#include "imaging/BalancedGroups.h"
#include "imaging/JobBatch.h"
#include "mapping/CylinderSupport.h"
#include "port/TryAllocate.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

namespace {

int32_t gChunksForTest = 0;

}  // namespace

void SetCylinderFaceChunksForTest(int32_t chunks)
{
    gChunksForTest = chunks;
}

int32_t CylinderFaceChunksForTest()
{
    return gChunksForTest;
}

CylinderGeometryProcess::CylinderGeometryProcess(Host* host, CylinderSupport* support_)
    : LineGroup(host), support(support_)
{
}

CylinderGeometryProcess::~CylinderGeometryProcess() = default;

void CylinderGeometryProcess::Prepare()
{
    // A job per share: no batch has more shares than groups.
    mJobs.reset(TryAllocationAllowed() ? new (std::nothrow) CylinderGeometryLineSequence[kMaxGroups] : nullptr);
    ready = mJobs ? 1 : 0;
    if (!mJobs)
        GetHost()->ShowOutOfMemoryAlert();
}

void CylinderGeometryProcess::CutRows(int32_t groups, bool exactly)
{
    const uint8_t wasReady = ready;
    const int32_t rows = support->mesh->rows;
    if (exactly && rows > 0) {
        // Exactly the asked count, as even as the rows allow.
        SetLineCountAndGroups(rows, 1);
        groupCount = std::min(std::min(std::max(groups, int32_t(1)), kMaxGroups), rows);
        for (int32_t k = 0; k < groupCount; ++k) {
            firstLine[k] = int32_t(int64_t(rows) * k / groupCount);
            lastLine[k] = int32_t(int64_t(rows) * (k + 1) / groupCount) - 1;
        }
        ready = wasReady;
        return;
    }
    SetLineCountAndGroups(rows, groups);
    ready = wasReady;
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
}

void CylinderGeometryProcess::MapRows(int32_t share, bool pooled, int32_t first, int32_t last)
{
    // Only a job on a pool thread keeps from polling the host; share 0 is this thread's.
    CylinderGeometryLineSequence& job = mJobs[share];
    job.Init(support, pooled && share != 0);
    job.firstLine = first;
    job.lastLine = last;
    job.Run();
}

void CylinderGeometryProcess::Process()
{
    Host* host = GetHost();
    // One group per share of the pool when the mesh is big enough to gain from it, else one here.
    static WorkCost cost;
    JobBatch batch(host->GetWorkerPool(), cost, int64_t(support->mesh->rows) * support->mesh->cols);
    const bool multiprocessor = batch.HasPool();
    // On the pool the groups are chunks, more than the shares: threads that wake late take less.
    CutRows(multiprocessor ? kMaxGroups : 1);
    Prepare();
    if (!ready)
        return;
    const int32_t shares = std::min(batch.Shares(), groupCount);
    batch.RunChunks(shares, groupCount, [&](int32_t share, int32_t chunk) {
        MapRows(share, multiprocessor, firstLine[chunk], lastLine[chunk]);
    });
}

void CylinderGeometryLineSequence::Run()
{
    CylinderSupport& s = *support;
    // Entries no row reaches hold no light rather than the heap's or the last render's contents.
    // All-zero bytes are the empty cell: a byte fill clears wide stores at a time, where filling
    // records stored each cell alone.
    static_assert(std::is_trivially_copyable_v<LightCell>, "the light cells are cleared as bytes");
    if (s.perPointShading && s.shadeRows != nullptr && lastLine >= firstLine)
        std::memset(s.shadeRows + ptrdiff_t(firstLine) * s.columns, 0,
                    size_t(lastLine - firstLine + 1) * size_t(s.columns) * sizeof(LightCell));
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
