// Smears an image along one direction: the spread Gaussian of SpreadBlur, optionally thinned into
// spaced taps (echoes), laid along a line at the angle by a TwoDConvolution, then composited over
// the unblurred image by an apply mode and mix.
#pragma once
#include "filters/convolution/SpreadBlur.h"

class DirectionalBlur : public SpreadBlur {
public:
    // length: the Gaussian's standard deviation in pixels; angle in degrees; echoSpacing in taps
    // (1 or less keeps every tap); displace counts the echoes from the kernel's first tap and
    // moves the output pixel back along the line; region in pixel indices. Not ready when the
    // kernel has fewer than two taps or the angled pass could not be built.
    DirectionalBlur(Host* host, PixWorld* source, PixWorld* destination, float length, float angle, float spread,
                    bool fieldRendering, uint8_t applyMode, int32_t applyMix, bool displace, Rect region,
                    float echoSpacing, bool alphaWeighted);

    void Apply();
};
