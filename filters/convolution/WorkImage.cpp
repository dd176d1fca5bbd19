#include "filters/convolution/WorkImage.h"

#include "port/TryAllocate.h"

#include <mutex>
#include <new>

namespace {

// One kept block, taken by one work image at a time.
struct KeptBlock {
    std::mutex lock;
    uint32_t* pixels = nullptr;
    size_t capacity = 0;
    ~KeptBlock() { delete[] pixels; }
};

KeptBlock& Kept()
{
    static KeptBlock block;
    return block;
}

}  // namespace

WorkImage::WorkImage(const PixWorld& like)
{
    const int width = like.Width(), height = like.Height();
    if (!like.HasPixels() || width <= 0 || height <= 0)
        return;
    const size_t needed = size_t(width) * size_t(height);
    {
        KeptBlock& kept = Kept();
        std::lock_guard<std::mutex> hold(kept.lock);
        if (kept.pixels != nullptr && kept.capacity >= needed) {
            mPixels = kept.pixels;
            mCapacity = kept.capacity;
            kept.pixels = nullptr;
            kept.capacity = 0;
        }
    }
    if (mPixels == nullptr && TryAllocationAllowed()) {
        mPixels = new (std::nothrow) uint32_t[needed];
        mCapacity = mPixels != nullptr ? needed : 0;
    }
    if (mPixels != nullptr)
        mWorld.SetPixels(width, height, width * 4, mPixels);
}

WorkImage::~WorkImage()
{
    if (mPixels == nullptr)
        return;
    KeptBlock& kept = Kept();
    std::lock_guard<std::mutex> hold(kept.lock);
    if (kept.capacity < mCapacity) {
        delete[] kept.pixels;
        kept.pixels = mPixels;
        kept.capacity = mCapacity;
    } else {
        delete[] mPixels;
    }
}
