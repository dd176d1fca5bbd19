// The engine's view of one call from a host application: built per call by an entry point, handed
// to RunHostEffect and deleted before the entry point returns. Every concrete host derives from
// EditorHost, which adds the editor's operations and the writing back of settings.
#pragma once
#include "base/UserPrefs.h"
#include "imaging/PixWorld.h"
#include "port/MacTypes.h"

class WorkerPool;

class Host {
public:
    explicit Host(int32_t hostKind);
    // Stops and deletes the worker pool, then the parked pool.
    virtual ~Host();

    // Virtual operations in the order the host classes rely on.
    virtual void SetCurrentFrame(int32_t frame, bool moveHostCursor);  // base: stored unclamped
    // Hosts that take an effect-defined length override it; the base refuses and stores nothing.
    virtual bool SetDuration(int32_t frames);
    virtual bool HasVideoSpecs();
    // The host's video size and rate when it reports them, else the preferences'.
    virtual float GetFrameWidth();
    virtual float GetFrameHeight();
    virtual float GetFrameRate();
    // height / width: exactly 0.75 gives 1.0, any other ratio is scaled by 4/3.
    virtual float GetPixelAspect();
    // Makes out show host input `source` (0-based) at the current frame.
    virtual void GetSourceFrame(int16_t source, PixWorld& out) = 0;
    virtual int16_t GetSourceCount();
    // Makes out a view over the host's destination pixels, without copying.
    virtual void GetOutputFrame(PixWorld& out) = 0;
    virtual bool AreSourcesStill();
    // True when this call renders one interlaced field rather than a whole frame.
    virtual bool IsFieldRendering() = 0;
    virtual bool IsSecondField();
    // True: source frames at other times come through FetchFrameAt.
    virtual bool CanFetchFrames();
    virtual bool IsStandAloneHost();
    virtual bool HasPixelAspect();
    virtual bool HasQualitySetting();
    virtual bool HasExtendedInfo();
    virtual bool AllowsThreads();
    virtual bool GetVideoSpecs(int32_t* width, int32_t* height, float* rate);
    virtual bool IsDraftQuality();
    virtual void GetHostName(Str255 out) = 0;
    virtual void FetchFrameAt(int32_t frame, int16_t source, PixWorld& out) = 0;
    // Row order the host's monitor shows frames in; true for every host.
    virtual bool IsMonitorBottomUp();
    // 0 wireframe (set-up calls only), 1 draft, 2 best.
    virtual uint8_t GetRenderQuality() = 0;
    // Long row loops poll it; non-zero stops the work.
    virtual int32_t CheckAbort(int32_t a, int32_t b);
    virtual int16_t ReportPendingError() = 0;
    // Error-list alert; the base shows nothing.
    virtual void ShowAlert(int16_t item);
    // An alert whose text names what it is about (a file, a folder); the base shows nothing.
    virtual void ShowAlertText(const char* text);
    virtual void ShowOutOfMemoryAlert();  // error alert 3, in any call
    virtual bool ReverseFieldOrder();

    // The smaller of frame and the frame count (not count - 1), raised to 0.
    void SetCurrentFrameClamped(int32_t frame);
    // 0 stores 30; then re-clamps the current frame. A negative count is stored as it is.
    void StoreDuration(int32_t frames);
    // 0 whole frame, 1 first field, 2 second field.
    uint8_t GetFieldToRender();

    int32_t GetCurrentFrame() const { return currentFrame; }
    int32_t GetFrameCount() const { return frameCount; }
    // The current time of the call: current frame / frame count as floats. (Not GetCurrentTime:
    // windows.h defines that name as a macro.)
    float GetEffectTime() const { return float(currentFrame) / float(frameCount); }
    int16_t GetDefaultInterpolation() const { return prefs.defaultInterpolation; }
    UserPrefs& GetUserPrefs() { return prefs; }
    OSErr GetPendingError() const { return pendingError; }
    void SetPendingError(OSErr error) { pendingError = error; }

    void CreateWorkerPool();
    // Null when there is none, it is parked, or multiprocessing is switched off: run on this thread.
    WorkerPool* GetWorkerPool();
    // Nested renders that must not post work park the pool around it.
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
    UserPrefs prefs;
    OSErr pendingError;
    int32_t currentFrame;
    int32_t frameCount;
};
