/*
 * The constructor does all the preparation and Apply only runs it. The base builds both kernels
 * from one length, without stepped passes; only the horizontal kernel is used here, thinned first
 * and then handed to the angled convolution. A kernel too short leaves that convolution null, and
 * Apply then does nothing.
 */
#include "filters/convolution/DirectionalBlur.h"

#include "filters/convolution/TwoDConvolution.h"
#include "imaging/CompositePixWorld.h"
#include "imaging/PixWorld.h"

#include <algorithm>

DirectionalBlur::DirectionalBlur(Host* host, PixWorld* src, PixWorld* dst, float length, float degrees,
                                 float spread, bool fieldRendering, uint8_t mode, int32_t mix, bool displace,
                                 Rect region, float echoSpacing, bool alphaWeighted)
    : SpreadBlur(host, src, dst, length, length, 1, fieldRendering, region, mode, mix, spread, false)
{
    const float radians = degrees * 0.017453292f;
    // The spacing is capped at the last tap's index: 9 taps with a requested spacing of 20 thin at
    // 8.
    const float spacing = std::min(float(horizontalKernel.count - 1), echoSpacing);
    if (horizontalKernel.count <= 1) {
        ready = false;
        return;
    }
    if (spacing > 1.0f)
        horizontalKernel.ThinToSpacedTaps(spacing, !displace);
    twoDConvolution = new TwoDConvolution(host, &horizontalKernel, radians, fieldRendering, destination, displace,
                                          true, region, alphaWeighted);
    if (!twoDConvolution->ready)
        ready = false;
}

void DirectionalBlur::Apply()
{
    if (twoDConvolution == nullptr || source == nullptr || destination == nullptr)
        return;
    twoDConvolution->Convolve(source, destination);
    CompositeParams p;
    p.source = source;
    p.destination = destination;
    p.mode = applyMode;
    p.mix = applyMix;
    p.opacity = 256;
    p.width = source->Width();
    p.useDestination = 1;
    CompositePixWorld(&p);
}
