/*
 * Supplies the default answers for a host call and keeps the state they share: current frame,
 * frame count, preferences and worker pool. Size and rate queries ask the host first and fall back
 * to the preferences. The constructor registers the callbacks through which the imaging core
 * reaches a host's virtual methods, then tries to build the pool. Suspending and resuming move
 * that pool between two pointers, and the destructor deletes both.
 */
#include "base/Host.h"

#include "base/ErrorAlerts.h"
#include "imaging/HostCalls.h"
#include "imaging/WorkerPool.h"

#include <new>

namespace {

// The imaging core reaches the host of a call through these.
const HostCalls kHostCalls = {
    [](Host* host) { return host->CheckAbort(0, 0); },
    [](Host* host) { return host->IsFieldRendering(); },
    [](Host* host) { return host->GetRenderQuality(); },
    [](Host* host) { host->ShowOutOfMemoryAlert(); },
    [](Host* host) { return host->GetWorkerPool(); },
};

}  // namespace

Host::Host(int32_t kind)
    : frameWorld(),
      hostKind(kind),
      workerPool(nullptr),
      parkedWorkerPool(nullptr),
      prefs(),
      pendingError(noErr),
      currentFrame(0),
      frameCount(30)
{
    // The static initialiser runs once per process, for the first host built. Each callback takes
    // its host as an argument, so one table serves them all.
    static const bool installed = (SetHostCalls(kHostCalls), true);
    (void)installed;
    // Runs in the base constructor, so the base's AllowsThreads answers.
    CreateWorkerPool();
}

Host::~Host()
{
    // Each pool stops its threads in its destructor.
    delete workerPool;
    workerPool = nullptr;
    delete parkedWorkerPool;
    parkedWorkerPool = nullptr;
}

void Host::SetCurrentFrame(int32_t frame, bool)
{
    currentFrame = frame;
}

bool Host::SetDuration(int32_t)
{
    return false;
}

bool Host::HasVideoSpecs()
{
    return false;
}

float Host::GetFrameWidth()
{
    int32_t width = 0, height = 0;
    float rate = 0;
    if (HasVideoSpecs() && GetVideoSpecs(&width, &height, &rate))
        return float(width);
    return float(prefs.frameWidth);
}

float Host::GetFrameHeight()
{
    int32_t width = 0, height = 0;
    float rate = 0;
    if (HasVideoSpecs() && GetVideoSpecs(&width, &height, &rate))
        return float(height);
    return float(prefs.frameHeight);
}

float Host::GetFrameRate()
{
    int32_t width = 0, height = 0;
    float rate = 0;
    if (HasVideoSpecs() && GetVideoSpecs(&width, &height, &rate))
        return rate;
    return prefs.frameRate;
}

float Host::GetPixelAspect()
{
    // 480 by 640 gives exactly 0.75 and returns 1.0; 576 by 720 gives 0.8 and returns about 1.067.
    float ratio = GetFrameHeight() / GetFrameWidth();
    if (ratio == 0.75f)
        return 1.0f;
    return ratio * 1.33333337f;
}

int16_t Host::GetSourceCount()
{
    return 2;
}

bool Host::AreSourcesStill()
{
    return true;
}

bool Host::IsSecondField()
{
    // Frame 5 has parity 1: the second field in normal order, the first when the order is
    // reversed.
    int32_t parity = currentFrame % 2;
    return ReverseFieldOrder() ? parity == 0 : parity == 1;
}

bool Host::CanFetchFrames()
{
    return true;
}

bool Host::IsStandAloneHost()
{
    return false;
}

bool Host::HasPixelAspect()
{
    return false;
}

bool Host::HasQualitySetting()
{
    return false;
}

bool Host::HasExtendedInfo()
{
    return false;
}

bool Host::AllowsThreads()
{
    return true;
}

bool Host::GetVideoSpecs(int32_t*, int32_t*, float*)
{
    return false;
}

bool Host::IsDraftQuality()
{
    return false;
}

bool Host::IsMonitorBottomUp()
{
    return true;
}

int32_t Host::CheckAbort(int32_t, int32_t)
{
    return 0;
}

void Host::ShowAlert(int16_t)
{
}

void Host::ShowAlertText(const char*)
{
}

void Host::ShowOutOfMemoryAlert()
{
    ShowErrorAlert(3);
}

bool Host::ReverseFieldOrder()
{
    return false;
}

void Host::SetCurrentFrameClamped(int32_t frame)
{
    // The upper limit comes first so that a negative frame count still ends at 0: frame 5 with
    // count -3 becomes -3, then 0.
    if (frame > frameCount)
        frame = frameCount;
    if (frame < 0)
        frame = 0;
    currentFrame = frame;
}

void Host::StoreDuration(int32_t frames)
{
    frameCount = frames != 0 ? frames : 30;
    // A shorter length can leave the current frame past the end: at frame 50, storing 40 pulls it
    // back to 40.
    SetCurrentFrameClamped(currentFrame);
}

uint8_t Host::GetFieldToRender()
{
    if (!IsFieldRendering())
        return 0;
    return IsSecondField() ? 2 : 1;
}

void Host::CreateWorkerPool()
{
    // A parked pool counts as existing: ResumeWorkerPool would overwrite the pointer to a second
    // one and leak it.
    if (workerPool != nullptr || parkedWorkerPool != nullptr)
        return;
    if (!AllowsThreads() || !HasMultipleProcessors())
        return;
    WorkerPool* pool = new (std::nothrow) WorkerPool;
    if (pool == nullptr)
        return;
    // Jobs posted to a pool with no thread would never be acknowledged: work on this thread instead.
    if (pool->RunningThreadCount() == 0) {
        delete pool;
        return;
    }
    workerPool = pool;
}

WorkerPool* Host::GetWorkerPool()
{
    // The preference is read on every call, so switching it takes effect without stopping or
    // rebuilding the pool.
    return prefs.multiProcessor != 0 ? workerPool : nullptr;
}

void Host::SuspendWorkerPool()
{
    // Suspends are not counted: a second one finds no active pool and leaves the parked pointer
    // intact, and a single resume then undoes both.
    if (workerPool != nullptr) {
        parkedWorkerPool = workerPool;
        workerPool = nullptr;
    }
}

void Host::ResumeWorkerPool()
{
    if (parkedWorkerPool != nullptr) {
        workerPool = parkedWorkerPool;
        parkedWorkerPool = nullptr;
    }
}
