#include "imaging/MPComposite.h"

#include <atomic>

namespace {
std::atomic<MPComposite::RunObserver> gRunObserver{nullptr};
}

void MPComposite::SetRunObserverForTest(RunObserver observer)
{
    gRunObserver.store(observer);
}

MPComposite::MPComposite()
    : destination(), source(), sourceRect{0, 0, 0, 0}, bandRect{0, 0, 0, 0}, opacity(0), mask(nullptr),
      light(nullptr)
{
}

MPComposite::~MPComposite() = default;

void MPComposite::Init(PixWorld* destinationWorld, PixWorld* sourceWorld, PixWorld* maskWorld, Rect sourceArea,
                       Rect band, uint16_t bandOpacity, PixelLight* bandLight)
{
    destination = *destinationWorld;
    source = *sourceWorld;
    mask = maskWorld;
    sourceRect = sourceArea;
    bandRect = band;
    opacity = bandOpacity;
    light = bandLight;
}

void MPComposite::Run()
{
    if (RunObserver observer = gRunObserver.load())
        observer(*this);
    // The band is already inside the destination, so the composite's own clip keeps it whole
    // and starts the source at sourceRect's top-left.
    source.CompositeLit(&destination, mask, sourceRect, bandRect, opacity, light);
}
