// Runs a row body over a destination's rows through the filter-process line groups: one group per
// share of the host's worker pool when there is one and the rows are worth it (the calling thread
// runs the first of them), one group on the calling thread otherwise.
// The body is called once per group as body(worker, firstRow, lastRow) (rows from the top,
// inclusive) and leaves its rows from the one where worker.StopRequested(row) answers true. On the
// calling thread that polls the host before rows 0, 64, 128 ... A pool thread never calls into
// the host: there it reads the answer the calling thread got, which polls once before it posts the
// groups and again each time one of them is done. Rows must not depend on each other.
#pragma once
#include "imaging/FilterProcess.h"
#include "imaging/HostCalls.h"
#include "imaging/JobBatch.h"
#include "port/TryAllocate.h"

#include <atomic>
#include <cstdint>
#include <memory>

class RowGroupWorker : public FilterLineSequence {
public:
    // True when the host asked the render to stop; ask it before each row.
    bool StopRequested(int32_t row)
    {
        if (!onPool && (row & 63) == 0 && host != nullptr && int16_t(GetHostCalls().checkAbort(host)) != 0)
            stop->store(true, std::memory_order_relaxed);
        return stop->load(std::memory_order_relaxed);
    }

    std::atomic<bool>* stop = nullptr;
};

template <class Body>
class RowGroupRun : public FilterProcess {
public:
    RowGroupRun(Host* host, PixWorld* destination, PixWorld* source, Body& body)
        : FilterProcess(host, destination, source), mBody(body)
    {
    }

    void Process() override
    {
        if (!ok || groupCount <= 0)
            return;
        std::unique_ptr<Worker[]> workers(TryNewArray<Worker>(size_t(groupCount)));
        if (!workers) {
            GetHostCalls().showOutOfMemoryAlert(GetHost());
            failed = true;
            return;
        }
        Host* host = GetHost();
        // What this body costs a pixel, learnt from its runs; the pool may also have been parked
        // since the split was made. Without it everything runs here as one group.
        static WorkCost cost;
        JobBatch batch(multiprocessor ? GetHostCalls().workerPool(host) : nullptr, cost,
                       int64_t(lineCount) * destination->Width());
        if (!batch.HasPool() && groupCount > 1)
            SetLineCountAndGroups(lineCount, 1);
        if (batch.HasPool() && PollHost())
            return;
        for (int32_t k = 0; k < groupCount; ++k) {
            Worker& worker = workers[k];
            worker.process = this;
            worker.host = host;
            worker.width = destination->Width();
            worker.multiprocessor = multiprocessor;
            worker.body = &mBody;
            worker.stop = &mStop;
            worker.firstLine = firstLine[k];
            worker.lastLine = lastLine[k];
            worker.onPool = false;
        }
        // Every group but the first to the pool, the first here (it polls the host as it goes),
        // then what the pool did not take.
        bool refused[kMaxGroups] = {};
        for (int32_t k = 1; k < groupCount; ++k) {
            Worker& worker = workers[k];
            // Set before the post: the thread that takes the job reads it.
            worker.onPool = batch.HasPool();
            if (!batch.Post(&worker)) {
                worker.onPool = false;
                refused[k] = true;
            }
        }
        batch.RunHere(&workers[0]);
        for (int32_t k = 1; k < groupCount; ++k)
            if (refused[k])
                batch.RunHere(&workers[k]);
        while (batch.WaitOne())
            PollHost();
        batch.Wait();
    }

    // The groups could not be had: no row was run (the alert was shown).
    bool failed = false;

private:
    class Worker : public RowGroupWorker {
    public:
        void Run() override { (*body)(*this, firstLine, lastLine); }
        Body* body = nullptr;
    };

    bool PollHost()
    {
        if (!mStop.load(std::memory_order_relaxed) && int16_t(GetHostCalls().checkAbort(GetHost())) != 0)
            mStop.store(true, std::memory_order_relaxed);
        return mStop.load(std::memory_order_relaxed);
    }

    Body& mBody;
    std::atomic<bool> mStop{false};
};

// Runs body over every row of destination; nothing when it has no rows. Without memory for the
// groups the host's out-of-memory alert is shown, no row is run and the answer is false.
template <class Body>
bool RunRowGroups(Host* host, PixWorld* destination, PixWorld* source, Body body)
{
    RowGroupRun<Body> run(host, destination, source, body);
    run.Process();
    return !run.failed;
}
