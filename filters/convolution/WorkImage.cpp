#include "filters/convolution/WorkImage.h"

#include "filters/convolution/KeptBlocks.h"

WorkImage::WorkImage(const PixWorld& like)
{
    const int width = like.Width(), height = like.Height();
    if (!like.HasPixels() || width <= 0 || height <= 0)
        return;
    mPixels = static_cast<uint32_t*>(TakeKeptBlock(size_t(width) * size_t(height) * 4, &mCapacity));
    if (mPixels != nullptr)
        mWorld.SetPixels(width, height, width * 4, mPixels);
}

WorkImage::~WorkImage()
{
    GiveBackKeptBlock(mPixels, mCapacity);
}
