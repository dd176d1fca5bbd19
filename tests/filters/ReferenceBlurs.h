// The stepped convolution passes and the rotating resampler as they were first written: plain
// per-pixel code, kept here as the slow reference that the product must match byte for byte.
// They read the product objects' tables (kernel, steps, edge normalisation, rotation terms),
// which are built as before.
#pragma once
#include "imaging/PixWorld.h"

#include <cstdint>

class ConvolutionKernel;
class RotateResample;
class SteppedConvolution;

namespace reference {

// A whole stepped pass over the object's area, on the calling thread; nothing when the kernel
// has no taps, more than 50 steps, or is too long for the lines.
void SteppedRows(const SteppedConvolution& pass, const PixWorld& source, PixWorld& destination);
void SteppedColumns(const SteppedConvolution& pass, const PixWorld& source, PixWorld& destination);

// The separable blur's passes: rows of the source into a work image, columns into the
// destination, a kernel without taps copying instead. rowPass and columnPass may be null.
void SeparableBlur(const PixWorld& source, PixWorld& destination, const ConvolutionKernel& horizontal,
                   const ConvolutionKernel& vertical, const SteppedConvolution* rowPass,
                   const SteppedConvolution* columnPass);

// Every destination row of a resampler whose tables were made.
void Resample(const RotateResample& turn, PixWorld& destination);

}  // namespace reference
