// A frame's render job: the engine, its progress and the worker thread that runs the passes while
// the host's render thread waits, reports progress and passes on a cancel.
//
// Hand-over: the frame driver writes the inputs (scene, view, mask, abort, failed) only while
// `command` is 0 and sets `command` to 1 last; the worker sets it back to 0 when the passes are
// done. The engine is touched by the worker only while `command` is 1 and by the driver only
// while it is 0.
#pragma once
#include "vector3d/EngineView.h"
#include "vector3d/PassCrew.h"
#include "vector3d/ProgressState.h"
#include "vector3d/VectorDevice.h"
#include "vector3d/VectorEngine.h"

#include <windows.h>

#include <atomic>
#include <cstdint>

extern const char* const kUserAbortedMessage;   // "User Aborted"
extern const char* const kOutOfMemoryMessage;   // "Out of memory"
extern const char* const kRenderFailedMessage;  // any other failure of the worker

class RenderJob {
public:
    // Checks first that exceptions unwind, and ends the process with a message box if they do
    // not. Starts idle, with no worker.
    RenderJob();
    // Ends the worker.
    ~RenderJob();

    RenderJob(const RenderJob&) = delete;
    RenderJob& operator=(const RenderJob&) = delete;

    // Both wait until the worker is idle. The job takes ownership of the scene.
    void InstallScene(VectorScene* scene);
    // The same through VectorEngine::SetScene: degenerate faces removed, view reset.
    void SetScene(VectorScene* scene);
    void SetView(const EngineView& view);

    // Starts the worker unless one runs, with helpers for the heaviest stages when the machine has
    // processors to spare; false when the thread cannot be started (the passes then run on the
    // caller's thread, alone).
    bool StartWorker();
    // Clears the abort flag and `failed`, stores the mask and hands the run over; without a worker
    // the passes run here before it returns.
    void Run(uint32_t mask);
    // Waits up to ms for the run to finish; true once idle. A run handed to a worker that has
    // ended meanwhile is done here.
    bool WaitForRun(DWORD ms);
    // Waits while a worker exists and holds a command.
    void WaitUntilIdle();
    // Sets the abort flag; the passes stop at their next checkpoint.
    void Abort() { progress.SetAbort(true); }
    // Abort flag set, wait until idle, ask the worker to quit, wait for it to end.
    void StopWorker();

    int32_t Percentage() const { return progress.Percentage(); }
    bool Failed() const { return failed.load() != 0; }
    const char* Message() const { return message.load(); }

    ProgressState progress;
    HANDLE worker = nullptr;
    VectorEngine engine;
    // The worker's helpers; they live as long as the worker.
    PassCrew* crew = nullptr;
    std::atomic<uint32_t> command;
    std::atomic<uint8_t> running;
    std::atomic<uint8_t> quitRequest;
    std::atomic<uint32_t> passMask;
    std::atomic<uint8_t> failed;
    std::atomic<const char*> message;

    // Wakes the worker for a new command or a quit; tells the driver that a run ended.
    HANDLE wakeEvent = nullptr;
    HANDLE doneEvent = nullptr;
};

// The pass driver, run by the worker or directly: when `command` is 1, runs the passes of the mask
// (fills, outlines, highlights, intersections), then sets `command` to 0. An exhausted memory
// ends the run with "Out of memory".
void RunPasses(RenderJob& job);

// Waits until the worker is idle, then draws the job's results on the device.
bool DrawWhenIdle(RenderJob& job, VectorDevice& device, uint32_t mask);

// Throws an integer out of a block holding a local object whose destructor sets a flag, and
// catches it; false when the flag was not set.
bool ExceptionsUnwind();
