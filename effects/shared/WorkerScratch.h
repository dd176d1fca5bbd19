// Scratch records a row worker of a FilterProcess may own besides its point rows and its sampler
// scratch: a small record of four row buffers and a count, and a larger one with an array, two
// tables and an optional row record. Whoever fills them allocates the buffers with new[]; the
// records free them (a null buffer is skipped). Attached to a worker through its scratch pointer, a
// WorkerScratch is deleted with the worker.
#pragma once
#include "imaging/FilterProcess.h"
#include "imaging/LookupTables.h"

#include <cstdint>

struct RowScratch {
    RowScratch() = default;
    ~RowScratch()
    {
        delete[] first;
        delete[] second;
        delete[] third;
        delete[] fourth;
    }

    int32_t* first = nullptr;
    int32_t count = 0;  // not a buffer
    int32_t* second = nullptr;
    int32_t* third = nullptr;
    int32_t* fourth = nullptr;

    RowScratch(const RowScratch&) = delete;
    RowScratch& operator=(const RowScratch&) = delete;
};

class WorkerScratch : public WorkerScratchBase {
public:
    ~WorkerScratch() override
    {
        tableA.Free();
        tableB.Free();
        delete[] elements;
        delete rows;
    }

    int32_t* elements = nullptr;  // plain values, no destructors
    IntBuffer tableA;
    IntBuffer tableB;
    RowScratch* rows = nullptr;  // may be null
};
