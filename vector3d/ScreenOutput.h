// Draws a finished frame into a bitmap for the host's frame window: directly for palette
// displays, or at twice the size and averaged over 2x2 blocks (a simple antialiasing).
#pragma once
#include "vector3d/RenderJob.h"

#include <windows.h>

#include <cstdint>

// Paints frameRect white and draws at scale 1.0 with the origin at its centre; the result of the
// drawing, false when memory ran out while drawing.
bool DrawDirect(RenderJob& job, HDC targetDc, const RECT& frameRect, uint32_t passMask);
// Draws at twice the size into an off-screen bitmap, averages every 2x2 block and copies the
// result to frameRect's top-left corner. Falls back to DrawDirect when the off-screen bitmap
// cannot be made.
bool DrawSupersampled(RenderJob& job, HDC targetDc, const RECT& frameRect, uint32_t passMask);

// Averages 2x2 blocks of 32-bit pixels (rows of `width * 2` pixels) into one, each of red, green
// and blue truncated; the top byte of a result is 0.
void AverageBlocks(const uint32_t* source, int32_t width, int32_t height, uint32_t* result);
