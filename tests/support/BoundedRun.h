// Runs a test body on a thread of its own and gives up waiting after a bound, so that a hang
// fails the test instead of stopping the run.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <utility>

namespace bounded_run {

inline DWORD WINAPI Body(void* p)
{
    auto* f = static_cast<std::function<void()>*>(p);
    DWORD result = 0;
    // Nothing may unwind out of a thread procedure.
    try {
        (*f)();
    } catch (...) {
        ADD_FAILURE() << "bounded test body threw";
        result = 1;
    }
    delete f;
    return result;
}

// False when body has not returned within ms. An overrunning thread is left behind on purpose.
inline bool FinishesWithin(DWORD ms, std::function<void()> body)
{
    auto* heapBody = new std::function<void()>(std::move(body));
    HANDLE thread = CreateThread(nullptr, 0, Body, heapBody, 0, nullptr);
    if (thread == nullptr) {
        delete heapBody;
        return false;
    }
    bool finished = WaitForSingleObject(thread, ms) == WAIT_OBJECT_0;
    CloseHandle(thread);
    return finished;
}

// Starts `routine` on two threads, with `first` and with `second`, then sets `go`, which both wait
// on so that they start together; false unless both returned within ms. A thread that could not
// start counts as not finished; overrunning threads are left behind on purpose.
inline bool BothFinishWithin(DWORD ms, LPTHREAD_START_ROUTINE routine, void* first, void* second, HANDLE go)
{
    HANDLE threads[2] = {CreateThread(nullptr, 0, routine, first, 0, nullptr),
                         CreateThread(nullptr, 0, routine, second, 0, nullptr)};
    SetEvent(go);
    const bool finished = threads[0] != nullptr && threads[1] != nullptr &&
                          WaitForMultipleObjects(2, threads, TRUE, ms) == WAIT_OBJECT_0;
    for (HANDLE h : threads)
        if (h != nullptr)
            CloseHandle(h);
    return finished;
}

}  // namespace bounded_run
