/*
 * Prepares the row workers of an image process and spreads them over the calling thread and the
 * host's pool. The process cuts the destination's height into one group per pool share,
 * InitProcessWorker gives a worker its buffers, and RunGroups assigns the row ranges just before
 * the run. A failed allocation clears the worker's ok, which has to be tested before the worker
 * runs. A worker owns its buffers, while the process and host it points to are borrowed.
 */
#include "imaging/FilterProcess.h"

#include <atomic>

namespace {
const int32_t kAbortPollMask = 63;

// Allocations still to succeed before the forced failure. A start of 2 goes to 1, then 0, and the
// third allocation fails and leaves -1, so later ones succeed.
std::atomic<int> gFailAllocation{-1};

// Array allocation for the worker's buffers, with the test seam's forced failure.
template <class T>
T* NewBuffer(int32_t count)
{
    int index = gFailAllocation.load();
    if (index >= 0) {
        gFailAllocation.store(index - 1);
        if (index == 0)
            return nullptr;
    }
    return new (std::nothrow) T[count];
}

SamplerScratch* NewSampler()
{
    // Shares the count with NewBuffer, so call order decides what fails: index 2 hits this record
    // without tint, but the tint weights with it.
    int index = gFailAllocation.load();
    if (index >= 0) {
        gFailAllocation.store(index - 1);
        if (index == 0)
            return nullptr;
    }
    return new (std::nothrow) SamplerScratch;
}
}  // namespace

void SetWorkerAllocationFailureForTest(int index)
{
    gFailAllocation.store(index < 0 ? -1 : index);
}

// ---------------------------------------------------------------------------------------------
// FilterLineSequence

FilterLineSequence::~FilterLineSequence()
{
    // Pointers never set are null, so a partly prepared worker can be destroyed too.
    delete[] rowBufferA;
    delete[] rowBufferB;
    delete sampler;  // frees its buffers
    delete[] tintWeights;
    delete scratch;
}

bool FilterLineSequence::AbortRequested(int32_t row)
{
    // Rows 0, 64, 128 and so on pass the mask; a group starting at row 10 first polls at row 64.
    if (onPool || host == nullptr || (row & kAbortPollMask) != 0)
        return false;
    return GetHostCalls().checkAbort(host) != 0;
}

void InitProcessWorker(FilterLineSequence* worker, FilterProcess* process, uint8_t tint, uint32_t tintColour,
                       uint8_t tintMode, uint8_t rowOption, int32_t tintOpacity)
{
    worker->process = process;
    worker->host = process->GetHost();
    worker->width = process->destination->Width();
    worker->multiprocessor = process->multiprocessor;
    worker->bufferLength = worker->width + 1;
    worker->rowOption = rowOption;
    worker->tint = tint;
    worker->tintColour = tintColour;
    worker->tintMode = tintMode;
    worker->tintOpacity = tintOpacity;
    try {
        const int32_t length = worker->bufferLength;
        worker->rowBufferA = NewBuffer<MappedPoint>(length);
        worker->rowBufferB = NewBuffer<MappedPoint>(length);
        if (tint != 0)
            worker->tintWeights = NewBuffer<int32_t>(length);

        SamplerScratch* sampler = NewSampler();
        worker->sampler = sampler;
        if (sampler != nullptr) {
            sampler->SetUp(process->source, process->destination, worker->width);
            sampler->insideFlagsA = NewBuffer<uint8_t>(length);
            sampler->insideFlagsB = NewBuffer<uint8_t>(length);
            sampler->columnMin = NewBuffer<int32_t>(length);
            sampler->columnMax = NewBuffer<int32_t>(length);
            // The sampling code reads all four without testing them.
            sampler->ok = (sampler->insideFlagsA != nullptr && sampler->insideFlagsB != nullptr &&
                           sampler->columnMin != nullptr && sampler->columnMax != nullptr)
                              ? 1
                              : 0;
        }
        // The row code uses every buffer without testing it: a worker missing any produces nothing.
        bool complete = sampler != nullptr && sampler->ok != 0 && worker->rowBufferA != nullptr &&
                        worker->rowBufferB != nullptr && (tint == 0 || worker->tintWeights != nullptr);
        if (!complete)
            worker->ok = 0;
    } catch (...) {
        // Nulling the pointer keeps the destructor from deleting the sampler twice; the row
        // buffers are left to the destructor.
        delete worker->sampler;
        worker->sampler = nullptr;
        worker->ok = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// FilterProcess

FilterProcess::FilterProcess(Host* host, PixWorld* destinationWorld, PixWorld* sourceWorld)
    : LineGroup(host), destination(destinationWorld), source(sourceWorld), ok(1), multiprocessor(0)
{
    WorkerPool* pool = GetHostCalls().workerPool(host);
    multiprocessor = pool != nullptr ? 1 : 0;
    SetLineCountAndGroups(destination->Height(), pool != nullptr ? pool->ShareCount() : 1);
    ok = ready;
}

FilterProcess::~FilterProcess() = default;

// Needs at least one group, as workers[0] is run untested. If the pool refuses group 2 of four,
// this thread runs 0, then 2, then waits for 1 and 3.
void FilterProcess::RunGroups(FilterLineSequence* const* workers, JobBatch& batch)
{
    for (int32_t k = 0; k < groupCount; ++k) {
        FilterLineSequence* worker = workers[k];
        worker->firstLine = firstLine[k];
        worker->lastLine = lastLine[k];
        worker->onPool = false;
    }
    bool refused[kMaxGroups] = {};
    for (int32_t k = 1; k < groupCount; ++k) {
        FilterLineSequence* worker = workers[k];
        // Set before the post: the thread that takes the job reads it.
        worker->onPool = batch.HasPool();
        if (!batch.Post(worker)) {
            // The worker will run on this thread after all, so AbortRequested may poll the host
            // again.
            worker->onPool = false;
            refused[k] = true;
        }
    }
    // This thread's share first, then in order what the pool did not take.
    batch.RunHere(workers[0]);
    for (int32_t k = 1; k < groupCount; ++k)
        if (refused[k])
            batch.RunHere(workers[k]);
    // The workers live in the caller's array, destroyed soon after this returns, so no job may
    // still be using them.
    batch.Wait();
}
