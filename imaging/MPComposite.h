// One band of a lit composite, as a job of the worker pool. The job holds header copies of the
// images that share their pixels, so jobs never write state another job reads.
#pragma once
#include "imaging/PixWorld.h"
#include "imaging/WorkerPool.h"
#include "port/MacTypes.h"

#include <cstdint>

class PixelLight;

class MPComposite : public Job {
public:
    MPComposite();
    ~MPComposite() override;

    // Only the top-left of sourceRect counts: the source pixel that lands on the band's top-left.
    void Init(PixWorld* destination, PixWorld* source, PixWorld* mask, Rect sourceRect, Rect bandRect,
              uint16_t opacity, PixelLight* light);
    // The lit composite of the source over the band.
    void Run() override;

    PixWorld destination;
    PixWorld source;
    Rect sourceRect;
    Rect bandRect;
    uint16_t opacity;
    PixWorld* mask;
    PixelLight* light;

    // Test seam: called with each job as it starts to run, on the thread that runs it.
    using RunObserver = void (*)(const MPComposite& job);
    static void SetRunObserverForTest(RunObserver observer);

    MPComposite(const MPComposite&) = delete;
    MPComposite& operator=(const MPComposite&) = delete;
};
