// C++ exceptions never cross a Win32 frame: window, timer, hook and dialog procedures catch what
// their handlers throw and keep it here; the message loop that dispatched the message rethrows it
// once DispatchMessageA has returned, so its own guard sees the exception.
#pragma once
#include <exception>
#include <utility>

// Keeps the exception being handled (the first one, when several arrive before the loop asks).
void StoreProcedureException(std::exception_ptr exception);
// Rethrows and forgets the kept exception, if any.
void RethrowProcedureException();
// Forgets the kept exception; true when there was one.
bool DiscardProcedureException();

// Runs body; an exception is kept and fallback answered.
template <typename Result, typename Body>
Result GuardProcedure(Result fallback, Body&& body) noexcept
{
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        StoreProcedureException(std::current_exception());
        return fallback;
    }
}

template <typename Body>
void GuardProcedure(Body&& body) noexcept
{
    try {
        std::forward<Body>(body)();
    } catch (...) {
        StoreProcedureException(std::current_exception());
    }
}
