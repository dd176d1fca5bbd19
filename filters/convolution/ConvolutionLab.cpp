/*
 * Blurs an image by a row pass, a column pass or both, each with its own kernel. RunPasses copies
 * the source into a work image and lets each pass read from there and write to the destination, so
 * source and destination may be the same image. The kernels must be set before RunPasses is
 * called.
 */
#include "filters/convolution/ConvolutionLab.h"

#include "base/Host.h"
#include "filters/convolution/OneDConvolution.h"
#include "filters/convolution/TwoDConvolution.h"
#include "filters/convolution/WorkImage.h"
#include "imaging/PixWorld.h"

void CopyPixels(const PixWorld& from, PixWorld& to)
{
    if (from.HasPixels() && to.HasPixels() && from.pixels != to.pixels)
        from.CopyInto(to);
}

ConvolutionLab::ConvolutionLab(Host* host, PixWorld* src, PixWorld* dst, uint8_t mode)
    : HostDependent(host), passMode(mode), source(src), destination(dst)
{
}

// Only the two-dimensional convolution is owned; source and destination are left to the caller.
ConvolutionLab::~ConvolutionLab()
{
    delete twoDConvolution;
}

namespace {

// The pass of one direction, or a copy when its kernel has no taps or cannot fit the lines.
void PassOrCopy(OneDConvolution& pass, const ConvolutionKernel& kernel, PixWorld& in, PixWorld& out, bool columns)
{
    const int32_t length = columns ? in.Height() : in.Width();
    // With halfCount 3 a line of 6 pixels is still convolved, while one of 5 is copied.
    if (kernel.count <= 0 || 2 * kernel.halfCount > length) {
        CopyPixels(in, out);
        return;
    }
    if (columns)
        pass.ConvolveColumns(&in, &out);
    else
        pass.ConvolveRows(&in, &out);
}

}  // namespace

void ConvolutionLab::RunPasses()
{
    if (source == nullptr || destination == nullptr || !source->HasPixels() || !destination->HasPixels())
        return;
    // The passes count lines from 0 whatever the bounds' origin.
    const Rect whole{0, 0, int16_t(source->Height()), int16_t(source->Width())};
    OneDConvolution rows(GetHost(), &horizontalKernel, whole);
    OneDConvolution columns(GetHost(), &verticalKernel, whole);
    WorkImage image(*source);
    PixWorld& work = image.World();
    // Without a work image the user is alerted and the destination receives the source unblurred.
    if (!work.HasPixels()) {
        GetHost()->ShowOutOfMemoryAlert();
        CopyPixels(*source, *destination);
        return;
    }
    CopyPixels(*source, work);
    switch (passMode) {
    case kRowsOnly:
        PassOrCopy(rows, horizontalKernel, work, *destination, false);
        break;
    case kColumnsOnly:
        PassOrCopy(columns, verticalKernel, work, *destination, true);
        break;
    default:
        PassOrCopy(rows, horizontalKernel, work, *destination, false);
        // The column pass must read the row result, so that goes back into the work image first.
        CopyPixels(*destination, work);
        PassOrCopy(columns, verticalKernel, work, *destination, true);
        break;
    }
}
