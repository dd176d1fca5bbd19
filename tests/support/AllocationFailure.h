// The allocation-failure hook for tests: while a FailingAllocation lives, the N-th counted engine
// allocation (0-based, see port/TryAllocate.h) fails as if memory were out. CountAllocations runs
// some work and answers how many counted allocations it made, so a test can fail each in turn.
#pragma once
#include "port/TryAllocate.h"

class FailingAllocation {
public:
    explicit FailingAllocation(int index) { SetTryAllocationFailureForTest(index); }
    ~FailingAllocation() { SetTryAllocationFailureForTest(-1); }
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;
};

template <class Work>
int CountAllocations(Work work)
{
    SetTryAllocationFailureForTest(-1);
    work();
    const int count = CountedTryAllocations();
    ResetTryAllocationCount();
    return count;
}
