// Separable box blurs of 32-bit images: a horizontal and a vertical pass with a radius of whole
// pixels, and the two with a fractional radius whose outermost taps (at distance R) weigh f / 256.
// Every byte (blue, green, red, alpha) is averaged alike with running sums; the interior divides
// by multiplying with a 16-bit (whole) or 23-bit (fractional) reciprocal and a bias that makes a
// window of 255s give 255, the borders average only the pixels of the window inside the line.
// A radius above half the line (integer division) is cut to it. Lines count from the image's
// first row and column; the destination is addressed at the same row and column in its own row
// order and must be at least as large. Calling thread only.
#pragma once
#include <cstdint>

class PixWorld;

// Nothing when the destination has no pixels.
void BoxBlurRows(PixWorld* destination, const PixWorld* source, int32_t radius);
// R >= 1, f 1..255.
void BoxBlurRowsWeighted(PixWorld* destination, const PixWorld* source, int32_t R, int32_t f);
// Nothing when the source has no pixels.
void BoxBlurColumns(const PixWorld* source, PixWorld* destination, int32_t radius);
void BoxBlurColumnsWeighted(const PixWorld* source, PixWorld* destination, int32_t R, int32_t f);
// One column of the vertical passes.
void BoxBlurColumn(const PixWorld* source, PixWorld* destination, int32_t radius, int32_t column);
void BoxBlurColumnWeighted(const PixWorld* source, PixWorld* destination, int32_t R, int32_t f, int32_t column);
