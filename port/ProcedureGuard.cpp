/*
 * Keeps one exception in a single slot: storing fills it only while empty, and rethrowing or
 * discarding empties it.
 */
#include "port/ProcedureGuard.h"

static std::exception_ptr gKept;

void StoreProcedureException(std::exception_ptr exception)
{
    if (!gKept)
        gKept = exception;
}

void RethrowProcedureException()
{
    if (!gKept)
        return;
    std::exception_ptr kept = gKept;
    // Emptied before the throw, because nothing after rethrow_exception runs.
    gKept = nullptr;
    std::rethrow_exception(kept);
}

bool DiscardProcedureException()
{
    const bool had = bool(gKept);
    gKept = nullptr;
    return had;
}
