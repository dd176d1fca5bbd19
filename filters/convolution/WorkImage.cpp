/*
 * Wraps a recycled block of four bytes per pixel as an image and gives the block back on
 * destruction; an empty model leaves it without pixels.
 */
#include "filters/convolution/WorkImage.h"

#include "imaging/RecycledBlocks.h"

WorkImage::WorkImage(const PixWorld& like)
{
    const int width = like.Width(), height = like.Height();
    if (!like.HasPixels() || width <= 0 || height <= 0)
        return;
    mPixels = static_cast<uint32_t*>(TakeRecycledBlock(size_t(width) * size_t(height) * 4));
    if (mPixels != nullptr)
        mWorld.SetPixels(width, height, width * 4, mPixels);
}

WorkImage::~WorkImage()
{
    GiveBackRecycledBlock(mPixels);
}
