/*
 * Supplies the default answers that a host adapter inherits, and owns the worker pool. The pool
 * sits in one of two slots, workerPool while usable and parkedWorkerPool while suspended, and
 * GetWorkerPool looks at the first alone. Frame size, aspect and field choice go through virtual
 * calls, so overriding the specs or the field order changes those results too.
 */
#include "hosts/Host.h"

#include "engine/ErrorAlerts.h"
#include "imaging/WorkerPool.h"

#include <new>

Host::Host(int32_t kind)
    : frameWorld(),
      hostKind(kind),
      workerPool(nullptr),
      parkedWorkerPool(nullptr),
      multiprocessing(1),
      frameWidth(640),
      frameHeight(480),
      pendingError(noErr),
      currentFrame(0),
      frameCount(30)
{
    // Runs in the base constructor, so the base's AllowsThreads answers.
    CreateWorkerPool();
}

// Suspending and resuming move the pointer between the slots, so deleting both frees the pool
// once, even while it is parked.
Host::~Host()
{
    delete workerPool;
    workerPool = nullptr;
    delete parkedWorkerPool;
    parkedWorkerPool = nullptr;
}

bool Host::HasVideoSpecs()
{
    return false;
}

float Host::GetFrameWidth()
{
    int32_t width = 0, height = 0;
    float rate = 0;
    // A host can claim specs and still fail to deliver them; the stored size answers then.
    if (HasVideoSpecs() && GetVideoSpecs(&width, &height, &rate))
        return float(width);
    return float(frameWidth);
}

float Host::GetFrameHeight()
{
    int32_t width = 0, height = 0;
    float rate = 0;
    if (HasVideoSpecs() && GetVideoSpecs(&width, &height, &rate))
        return float(height);
    return float(frameHeight);
}

float Host::GetPixelAspect()
{
    // Height / width is scaled by 4/3: 640 x 480 gives 0.75 and exactly 1.0, while 720 x 480 gives
    // 0.667 * 1.333, about 0.889.
    float ratio = GetFrameHeight() / GetFrameWidth();
    if (ratio == 0.75f)
        return 1.0f;
    return ratio * 1.33333337f;
}

bool Host::IsSecondField()
{
    int32_t parity = currentFrame % 2;
    return ReverseFieldOrder() ? parity == 0 : parity == 1;
}

bool Host::AllowsThreads()
{
    return true;
}

bool Host::GetVideoSpecs(int32_t*, int32_t*, float*)
{
    return false;
}

int32_t Host::CheckAbort(int32_t, int32_t)
{
    return 0;
}

void Host::ShowOutOfMemoryAlert()
{
    ShowErrorAlert(3);
}

bool Host::ReverseFieldOrder()
{
    return false;
}

uint8_t Host::GetFieldToRender()
{
    if (!IsFieldRendering())
        return 0;
    return IsSecondField() ? 2 : 1;
}

void Host::CreateWorkerPool()
{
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
    return multiprocessing != 0 ? workerPool : nullptr;
}

void Host::SuspendWorkerPool()
{
    // Without this test a second suspend would overwrite the parked pointer with null and leak the
    // pool.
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
