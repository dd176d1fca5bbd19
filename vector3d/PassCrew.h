// Helper threads that share a pass's work with the thread that runs the passes. A task is called
// at most once per share, share 0 always, on the calling thread; a helper that has not begun by the
// time share 0 returns is left out of the run, so tasks take their work in blocks from a common
// counter. On a busy machine a helper may wake late: waiting for it cost more than its help. The
// run ends when every share that began has returned. Between runs a helper looks for the next one
// for a moment before it sleeps on its own event, and a run signals only helpers that sleep: a
// frame's stages follow each other closely, and a kernel signal and wake-up can cost more than a
// stage's share.
// The helpers end with the crew.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>

class PassCrew {
public:
    // Starts up to `helpers` threads (as many as can be had).
    explicit PassCrew(int32_t helpers);
    ~PassCrew();

    PassCrew(const PassCrew&) = delete;
    PassCrew& operator=(const PassCrew&) = delete;

    // Shares in a run: the helpers and the calling thread.
    int32_t Shares() const { return helperCount + 1; }

    // Calls task(0) here and task(share) on every helper that begins before task(0) returns, and
    // returns when all that began are done. The first exception any share threw is thrown here
    // once all have ended.
    void Run(const std::function<void(int32_t share)>& task);

    // While held, a helper between runs keeps looking for the next one instead of sleeping: a
    // frame's shared stages have serial work between them, longer than the look, and every
    // stage would pay the helpers' wake-up again. Hold wakes sleeping helpers at once, so that
    // they are up by the first shared stage; Release lets them sleep again. Held by the thread
    // that runs the passes, for one frame.
    void Hold();
    void Release();
    // Hands work(argument) to the first helper that looks for a run, while this thread goes on:
    // freeing what a frame no longer needs, beside the stages that follow. FinishAside runs it here
    // when no helper has taken it yet, else waits for its end; it must come before the next Aside
    // and before anything the work touches is used again. `work` must not throw. Without helpers,
    // or a crew that ends before FinishAside, the work is done here.
    void Aside(void (*work)(void*), void* argument);
    void FinishAside();
    // Helpers asleep on their events, or about to be: for tests.
    int32_t HelpersAsleep() const;

    // One helper fewer than the processors this process may use, at most `most`.
    static int32_t HelpersForThisMachine(int32_t most);

private:
    struct Helper {
        PassCrew* crew = nullptr;
        int32_t share = 0;
        HANDLE thread = nullptr;
        HANDLE wake = nullptr;
        // The run it last took part in (the gate's generation).
        uint32_t lastRun = 0xFFFFFFFFu;
        // Set while it sleeps on its event, or is about to.
        std::atomic<uint8_t> asleep{0};
    };
    // The gate: the run's generation in the upper 16 bits, closed, and the helpers inside it.
    static const uint32_t kClosed = 0x8000u;
    static const uint32_t kInside = 0x7FFFu;
    bool Join(Helper& h);
    // Whether the gate is open for a run the helper has not had, or work aside waits.
    bool RunWaiting(const Helper& h) const;
    // Takes the work aside and does it; false when there was none to take.
    bool TakeAside();
    // Until there is such a run or the crew ends: a moment's look, then sleep.
    void AwaitRun(Helper& h);
    static unsigned __stdcall HelperMain(void* argument);
    void RunShare(int32_t share);

    static const int32_t kMostHelpers = 15;
    Helper helpersArray[kMostHelpers];
    int32_t helperCount = 0;
    HANDLE doneEvent = nullptr;
    std::atomic<uint32_t> gate{kClosed};
    uint32_t generation = 0;
    std::atomic<uint8_t> quit{0};
    std::atomic<uint8_t> held{0};
    // Set while the calling thread sleeps until the helpers inside a closed gate leave.
    std::atomic<uint8_t> runAsleep{0};
    // More threads than processors: looking for work gives the processor away each time.
    bool crowded = false;
    const std::function<void(int32_t)>* current = nullptr;
    std::atomic<uint8_t> failed{0};
    std::exception_ptr firstFailure;
    // The work aside: none, handed over, taken by a helper, done by it.
    enum : uint8_t { kAsideNone, kAsidePosted, kAsideTaken, kAsideDone };
    std::atomic<uint8_t> aside{kAsideNone};
    void (*asideWork)(void*) = nullptr;
    void* asideArgument = nullptr;
};
