// The common base of the blur engines: source and destination, a kernel per direction, the ready
// flag the filter renders test before applying a blur, the directional blur's owned
// two-dimensional convolution, and the plain pass sequence that the separable blurs fall back on.
#pragma once
#include "base/HostDependent.h"
#include "filters/convolution/ConvolutionKernel.h"

#include <cstdint>

class PixWorld;
class TwoDConvolution;

class ConvolutionLab : public HostDependent {
public:
    enum : uint8_t { kRowsOnly = 0, kColumnsOnly = 1, kRowsThenColumns = 2 };

    // A null host throws 'nilP'. Neither image is owned; the destination is a different image of
    // the source's size.
    ConvolutionLab(Host* host, PixWorld* source, PixWorld* destination, uint8_t passMode);
    ~ConvolutionLab() override;
    ConvolutionLab(const ConvolutionLab&) = delete;
    ConvolutionLab& operator=(const ConvolutionLab&) = delete;

    // Convolves source into destination by passMode with plain one-dimensional passes over the
    // whole image, through a work image. A direction without taps is copied instead.
    void RunPasses();

    ConvolutionKernel horizontalKernel;
    ConvolutionKernel verticalKernel;
    bool ready = true;
    uint8_t passMode;
    PixWorld* source;
    PixWorld* destination;
    TwoDConvolution* twoDConvolution = nullptr;
};

// The source's pixels into the destination over the overlap of their sizes.
void CopyPixels(const PixWorld& from, PixWorld& to);
