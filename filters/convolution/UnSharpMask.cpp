/*
 * Blurs the source into the destination, then combines the two there into the sharpened image. An
 * inner blur that could not be set up makes the whole object not ready.
 */
#include "filters/convolution/UnSharpMask.h"

#include "filters/convolution/SpreadBlur.h"
#include "imaging/UnsharpCombine.h"

UnSharpMask::UnSharpMask(Host* host, PixWorld* src, PixWorld* dst, float radiusX, float radiusY, bool fieldRendering,
                         Rect region, int32_t complement, int32_t sharpening, uint8_t mode, PixelChooser** list,
                         int32_t count)
    : ConvolutionLab(host, src, dst, kRowsThenColumns), thresholdComplement(complement), amount(float(sharpening)),
      combineMode(mode), choosers(list), chooserCount(count)
{
    blur = new GaussianBlur(host, src, dst, radiusX, radiusY, 100, fieldRendering, region, true);
    if (!blur->ready)
        ready = false;
}

UnSharpMask::~UnSharpMask()
{
    delete blur;
}

void UnSharpMask::Apply()
{
    if (blur == nullptr)
        return;
    // The blur must come first: the combine takes the destination as the blurred image and the
    // untouched source as the original.
    blur->Apply();
    CompositeParams record;
    InitUnsharpCombine(&record, source, destination, thresholdComplement, int32_t(amount), combineMode, choosers,
                       chooserCount);
    ApplyUnsharpCombine(&record);
}
