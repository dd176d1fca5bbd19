// The template of every row-parallel image process: the destination's rows cut into line
// groups, one FilterLineSequence worker per group, run on the host's worker pool when there is
// one and the work pays for it, and on the calling thread otherwise. With the pool there is one
// group per share: one for each pool thread and one that the calling thread runs itself.
#pragma once
#include "imaging/HostCalls.h"
#include "imaging/JobBatch.h"
#include "imaging/LineGroup.h"
#include "imaging/PixWorld.h"
#include "imaging/SamplerScratch.h"
#include "imaging/WorkCost.h"

#include <cstdint>
#include <memory>
#include <new>

class FilterProcess;

// A further scratch record a derived row worker may attach; deleted with the worker.
class WorkerScratchBase {
public:
    virtual ~WorkerScratchBase() {}
};

// The row worker of a FilterProcess: produces destination rows firstLine to lastLine.
class FilterLineSequence : public LineSequence {
public:
    FilterLineSequence() = default;
    ~FilterLineSequence() override;

    // Polls the host's abort check every 64 rows, only when this worker runs on the calling
    // thread: a pool thread never calls into the host. True when the render is to stop.
    bool AbortRequested(int32_t row);

    FilterProcess* process = nullptr;
    Host* host = nullptr;
    int32_t width = 0;
    int32_t bufferLength = 0;
    MappedPoint* rowBufferA = nullptr;  // bufferLength points each
    MappedPoint* rowBufferB = nullptr;
    uint8_t ok = 1;
    uint8_t multiprocessor = 0;
    SamplerScratch* sampler = nullptr;
    uint8_t tint = 0;
    uint8_t rowOption = 0;
    int32_t* tintWeights = nullptr;  // bufferLength entries, only with tint
    uint32_t tintColour = 0xFF000000u;
    uint8_t tintMode = 0;
    WorkerScratchBase* scratch = nullptr;
    int32_t tintOpacity = 0;
    // Set by the process for each run: the worker was handed to a pool thread.
    bool onPool = false;

    FilterLineSequence(const FilterLineSequence&) = delete;
    FilterLineSequence& operator=(const FilterLineSequence&) = delete;
};

class FilterProcess : public LineGroup {
public:
    // A null host throws 'nilP'.
    FilterProcess(Host* host, PixWorld* destination, PixWorld* source);
    ~FilterProcess() override;

    // Runs the whole process once.
    virtual void Process() = 0;

    PixWorld* destination;
    PixWorld* source;
    uint8_t ok;
    uint8_t multiprocessor;

protected:
    // The template of Process: one Worker per group, each set up by setUp(worker, group), which
    // calls InitProcessWorker and fills the worker's own fields and answers false to stop.
    // Without memory for the workers the host's out-of-memory alert is shown and nothing is
    // produced; a worker that is not ok stops the process before any row is produced.
    template <class Worker, class SetUp>
    void RunWorkers(SetUp setUp);

private:
    // Posts every group but the first to the batch's pool and runs the first here; a group the
    // pool cannot take runs here too.
    void RunGroups(FilterLineSequence* const* workers, JobBatch& batch);
};

// Fills a freshly constructed worker for the process; the worker's ok is 0 when any of its
// buffers could not be had.
void InitProcessWorker(FilterLineSequence* worker, FilterProcess* process, uint8_t tint, uint32_t tintColour,
                       uint8_t tintMode, uint8_t rowOption, int32_t tintOpacity);

// Test seam: the allocation with this index (0-based, counted over the coming InitProcessWorker
// calls: row buffer A, row buffer B, tint weights when tint is set, the sampler record, its two
// flag buffers, its two column buffers) fails as if memory were out. -1 fails none.
void SetWorkerAllocationFailureForTest(int index);

template <class Worker, class SetUp>
void FilterProcess::RunWorkers(SetUp setUp)
{
    if (!ok || groupCount <= 0)
        return;
    // What this kind of worker costs a pixel, learnt from its runs.
    static WorkCost cost;
    // The pool that is there now (it may have been parked since the split), when the work pays
    // for it; otherwise one group on this thread.
    JobBatch batch(multiprocessor ? GetHostCalls().workerPool(GetHost()) : nullptr, cost,
                   int64_t(lineCount) * destination->Width());
    if (!batch.HasPool() && groupCount > 1)
        SetLineCountAndGroups(lineCount, 1);
    std::unique_ptr<Worker[]> workers(new (std::nothrow) Worker[groupCount]);
    if (!workers) {
        GetHostCalls().showOutOfMemoryAlert(GetHost());
        return;
    }
    FilterLineSequence* order[kMaxGroups] = {};
    for (int32_t k = 0; k < groupCount; ++k) {
        if (!setUp(workers[k], k) || !workers[k].ok)
            return;
        order[k] = &workers[k];
    }
    RunGroups(order, batch);
}