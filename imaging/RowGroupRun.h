// Runs a row body over a destination's rows through the filter-process line groups: sixteen
// groups on the host's worker pool when there is one, one group on the calling thread otherwise.
// The body is called once per group as body(worker, firstRow, lastRow) (rows from the top,
// inclusive) and may stop early on worker.AbortRequested(row), which polls the host before rows
// 0, 64, 128 ... and only on the calling thread. Rows must not depend on each other.
#pragma once
#include "imaging/FilterProcess.h"

#include <cstdint>

template <class Body>
class RowGroupRun : public FilterProcess {
public:
    RowGroupRun(Host* host, PixWorld* destination, PixWorld* source, Body& body)
        : FilterProcess(host, destination, source), mBody(body)
    {
    }

    void Process() override
    {
        RunWorkers<Worker>([this](Worker& worker, int32_t) {
            worker.process = this;
            worker.host = GetHost();
            worker.width = destination->Width();
            worker.multiprocessor = multiprocessor;
            worker.body = &mBody;
            return true;
        });
    }

private:
    class Worker : public FilterLineSequence {
    public:
        void Run() override { (*body)(*this, firstLine, lastLine); }
        Body* body = nullptr;
    };

    Body& mBody;
};

// Runs body over every row of destination; nothing when it has no rows. Without memory for the
// groups the host's out-of-memory alert is shown and no row is run.
template <class Body>
void RunRowGroups(Host* host, PixWorld* destination, PixWorld* source, Body body)
{
    RowGroupRun<Body> run(host, destination, source, body);
    run.Process();
}
