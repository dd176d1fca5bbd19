/*
 * Passes a frame's work from the driver's thread to one worker thread and reports how it ended.
 * Run publishes a mask and a command, the loop in WorkerMain picks it up, and RunPasses stores the
 * outcome before it clears the command, so a driver that reads 0 finds a settled result. The same
 * RunPasses works on the caller's thread when no worker runs. Waits on the two events time out
 * after at most 50 ms and read the atomics again, so a missed or stale signal costs a short delay
 * and nothing more.
 */
#include "vector3d/RenderJob.h"

#include "port/ScopedHold.h"
#include "vector3d/EnginePasses.h"

#include <process.h>

#include <new>

const char* const kUserAbortedMessage = "User Aborted";
const char* const kOutOfMemoryMessage = "Out of memory";
const char* const kRenderFailedMessage = "Render failed";

namespace {

// Helpers of the worker at most: the stages they share gain little beyond four threads.
const int32_t kMostHelpers = 3;

// The integer that allocation failures inside the engine carry.
const int kOutOfMemoryCode = 99;

// If the throw skips destructors, the flag stays false; that is what ExceptionsUnwind detects.
struct SetsFlagOnUnwind {
    explicit SetsFlagOnUnwind(volatile bool* f) : flag(f) {}
    ~SetsFlagOnUnwind() { *flag = true; }
    volatile bool* flag;
};

void ThrowInteger(volatile bool* flag)
{
    SetsFlagOnUnwind local(flag);
    throw 1;
}

// `command` is cleared last: once it is 0 the driver may read `failed` and `message` or start
// another run.
void MarkOutOfMemory(RenderJob& job)
{
    job.failed.store(1);
    job.message.store(kOutOfMemoryMessage);
    job.command.store(0);
}

unsigned __stdcall WorkerMain(void* argument)
{
    RenderJob& job = *static_cast<RenderJob*>(argument);
    // Nothing may unwind out of the thread.
    try {
        do {
            RunPasses(job);
            if (job.quitRequest.load())
                break;
            // RunPasses returns at once when no command is pending, so an idle turn costs one
            // check every 50 ms.
            WaitForSingleObject(job.wakeEvent, 50);
        } while (!job.quitRequest.load());
    } catch (...) {
        job.failed.store(1);
        job.message.store(kRenderFailedMessage);
    }
    // The command word is left alone: every run clears it itself, and one handed over while the
    // worker was ending is taken up by the waiting driver.
    job.running.store(0);
    // Signalled after `running` is 0, so a driver woken here sees that no worker is left.
    SetEvent(job.doneEvent);
    return 0;
}

}  // namespace

bool ExceptionsUnwind()
{
    volatile bool flag = false;
    try {
        ThrowInteger(&flag);
    } catch (int) {
    }
    return flag;
}

RenderJob::RenderJob()
    : command(0), running(0), quitRequest(0), passMask(0), failed(0), message(nullptr)
{
    if (!ExceptionsUnwind()) {
        MessageBoxA(nullptr, "Exceptions not enabled in compiler.", "Strokon3D - Error", MB_OK | MB_ICONSTOP);
        ExitProcess(1);
    }
    // Both events reset themselves when a wait succeeds. If either is missing, StartWorker refuses
    // and runs stay on the caller's thread.
    wakeEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    doneEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

RenderJob::~RenderJob()
{
    // The worker uses both events, so it has to end before they are closed.
    StopWorker();
    if (wakeEvent != nullptr)
        CloseHandle(wakeEvent);
    if (doneEvent != nullptr)
        CloseHandle(doneEvent);
}

void RenderJob::WaitUntilIdle()
{
    while (running.load() && command.load())
        WaitForSingleObject(doneEvent, 50);
}

bool RenderJob::WaitForRun(DWORD ms)
{
    const DWORD started = GetTickCount();
    while (command.load() != 0) {
        if (!running.load()) {
            // No worker (any more): the passes run here.
            RunPasses(*this);
            break;
        }
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 32.
        const DWORD elapsed = GetTickCount() - started;
        if (elapsed >= ms)
            return false;
        const DWORD left = ms - elapsed;
        // With ms = 120 and no signal the waits are about 50, 50 and 20; the cap lets the loop
        // notice a worker that has ended.
        WaitForSingleObject(doneEvent, left < 50 ? left : 50);
    }
    return true;
}

void RenderJob::InstallScene(VectorScene* scene)
{
    WaitUntilIdle();
    engine.InstallScene(scene);
}

void RenderJob::SetScene(VectorScene* scene)
{
    WaitUntilIdle();
    engine.SetScene(scene);
}

void RenderJob::SetView(const EngineView& view)
{
    WaitUntilIdle();
    engine.SetView(view);
}

bool RenderJob::StartWorker()
{
    if (running.load())
        return true;
    if (worker != nullptr) {
        // A worker that ended by itself.
        WaitForSingleObject(worker, INFINITE);
        CloseHandle(worker);
        worker = nullptr;
    }
    if (wakeEvent == nullptr || doneEvent == nullptr)
        return false;
    // The helpers are there before the worker may take a command.
    const int32_t helpers = PassCrew::HelpersForThisMachine(kMostHelpers);
    // A crew left by a worker that ended by itself is used again. If the allocation fails, `crew`
    // stays null and the worker starts without helpers.
    if (helpers > 0 && crew == nullptr) {
        crew = new (std::nothrow) PassCrew(helpers);
        engine.crew = crew;
    }
    // Set before the thread exists: the worker stores 0 when it ends, and a later store of 1 here
    // could overwrite that.
    running.store(1);
    quitRequest.store(0);
    failed.store(0);
    const uintptr_t handle = _beginthreadex(nullptr, 0, WorkerMain, this, 0, nullptr);
    if (handle == 0) {
        running.store(0);
        engine.crew = nullptr;
        delete crew;
        crew = nullptr;
        return false;
    }
    worker = reinterpret_cast<HANDLE>(handle);
    return true;
}

void RenderJob::Run(uint32_t mask)
{
    WaitUntilIdle();
    progress.SetAbort(false);
    failed.store(0);
    message.store(nullptr);
    passMask.store(mask);
    command.store(1);  // last: the worker may start at once
    if (running.load()) {
        SetEvent(wakeEvent);
        return;
    }
    RunPasses(*this);
}

void RenderJob::StopWorker()
{
    if (worker == nullptr)
        return;
    // Shortens the wait for a run in progress, which then ends as failed. The flag stays set until
    // the next Run clears it.
    progress.SetAbort(true);
    WaitUntilIdle();
    quitRequest.store(1);
    SetEvent(wakeEvent);
    WaitForSingleObject(worker, INFINITE);
    CloseHandle(worker);
    worker = nullptr;
    running.store(0);
    quitRequest.store(0);
    // The thread has ended by now, so nothing on it can still use the crew being deleted.
    engine.crew = nullptr;
    delete crew;
    crew = nullptr;
}

void RunPasses(RenderJob& job)
{
    if (job.command.load() != 1)
        return;
    VectorEngine& engine = job.engine;
    ProgressState& progress = job.progress;
    const uint32_t mask = job.passMask.load();
    // The hold ends with this block, before a handler or the code below sets `command` to 0.
    try {
        // The crew's helpers keep looking for work while the frame's passes run.
        const ScopedHold<PassCrew> held(engine.crew);
        ResetProgressFor(engine, mask, progress);
        if ((mask & kPassFills) && !progress.Aborted())
            RunFills(engine, progress);
        if ((mask & kPassOutlines) && !progress.Aborted())
            RunOutlines(engine, progress);
        if ((mask & kPassHighlights) && !progress.Aborted())
            RunHighlights(engine, progress);
        if ((mask & kPassIntersections) && !progress.Aborted())
            RunIntersections(engine, progress);
    } catch (int code) {
        // Code 99 and std::bad_alloc end the run quietly and the worker lives on. Any other
        // exception is recorded and rethrown: it ends the worker's loop, or reaches the caller
        // when the passes run there.
        if (code != kOutOfMemoryCode) {
            job.failed.store(1);
            job.message.store(kRenderFailedMessage);
            job.command.store(0);
            SetEvent(job.doneEvent);
            throw;
        }
        MarkOutOfMemory(job);
        SetEvent(job.doneEvent);
        return;
    } catch (const std::bad_alloc&) {
        MarkOutOfMemory(job);
        SetEvent(job.doneEvent);
        return;
    } catch (...) {
        // Passed on, but the run is over: a waiting driver must not wait for ever.
        job.failed.store(1);
        job.message.store(kRenderFailedMessage);
        job.command.store(0);
        SetEvent(job.doneEvent);
        throw;
    }
    // An abort set after the last pass but before this check still marks the run as failed.
    if (progress.Aborted()) {
        job.failed.store(1);
        job.message.store(kUserAbortedMessage);
    } else {
        job.failed.store(0);
    }
    job.command.store(0);
    SetEvent(job.doneEvent);
}

bool DrawWhenIdle(RenderJob& job, VectorDevice& device, uint32_t mask)
{
    job.WaitUntilIdle();
    return DrawResults(job.engine, device, mask, job.progress);
}
