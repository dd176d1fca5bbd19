// The stepped convolution passes, the angled kernel's pass and the rotating resampler as they were
// first written: plain per-pixel code, kept here as the slow reference that the product must match
// byte for byte.
// They read the product objects' tables (kernel, steps, edge normalisation, rotation terms),
// which are built as before.
#pragma once
#include "imaging/PixWorld.h"

#include <cstdint>

class ConvolutionKernel;
class RotateResample;
class SteppedConvolution;
class TwoDConvolution;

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

// The region's rows of an angled kernel's pass from its grid and tap list (columns outside the
// region copied from the source); each edge pixel normalised by the part of the grid inside.
void TwoDConvolve(const TwoDConvolution& pass, const PixWorld& source, PixWorld& destination);

}  // namespace reference
