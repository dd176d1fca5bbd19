// The lit composite and the "over" of one pixel as they were written first: plain per-pixel code,
// kept here as the slow reference that the product's row kernels must match byte for byte.
#pragma once
#include "imaging/PixWorld.h"

#include <cstdint>

class PixelLight;

namespace reference {

void BlendPixelOver(uint32_t* destination, const uint32_t* source);
// source->CompositeLit(destination, mask, sourceRect, destinationRect, opacity, light).
void CompositeLit(const PixWorld& source, PixWorld* destination, PixWorld* mask, Rect sourceRect,
                  Rect destinationRect, uint16_t opacity, PixelLight* light);

}  // namespace reference
