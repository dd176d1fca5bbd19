// The engine's view of one call from a host application: built per call, deleted before returning.
#pragma once
#include "imaging/PixWorld.h"
#include "port/MacTypes.h"

class WorkerPool;

class Host {
public:
    explicit Host(int32_t hostKind);
    virtual ~Host();

    virtual bool HasVideoSpecs();
    virtual float GetFrameWidth();
    virtual float GetFrameHeight();
    virtual float GetPixelAspect();
    virtual bool IsFieldRendering() = 0;
    virtual bool IsSecondField();
    virtual bool AllowsThreads();
    virtual bool GetVideoSpecs(int32_t* width, int32_t* height, float* rate);
    // 0 wireframe (set-up calls only), 1 draft, 2 best.
    virtual uint8_t GetRenderQuality() = 0;
    // Non-zero when the render is to stop.
    virtual int32_t CheckAbort(int32_t a, int32_t b);
    virtual void ShowOutOfMemoryAlert();
    virtual bool ReverseFieldOrder();

    // 0 whole frame, 1 first field, 2 second field.
    uint8_t GetFieldToRender();

    void CreateWorkerPool();
    // Null when there is none, it is parked, or multiprocessing is switched off: run on this thread.
    WorkerPool* GetWorkerPool();
    void SuspendWorkerPool();
    void ResumeWorkerPool();

    PixWorld* GetFrameWorld() { return &frameWorld; }
    int32_t GetHostKind() const { return hostKind; }

    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

protected:
    PixWorld frameWorld;
    int32_t hostKind;
    WorkerPool* workerPool;
    WorkerPool* parkedWorkerPool;
    // Stand-ins for the preference record's fields until it is built here.
    uint8_t multiprocessing;
    int16_t frameWidth;
    int16_t frameHeight;
    OSErr pendingError;
    int32_t currentFrame;
    int32_t frameCount;
};
