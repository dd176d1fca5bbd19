// Lays a text shape's text out with GDI and paints it into an image: the text's coverage becomes
// the alpha, the colour its B, G, R.
#pragma once
#include <cstdint>

class PixWorld;

// Single-byte Windows text (up to the first NUL), word-wrapped and centred in the image, in a
// sans-serif face one eighth of the image's height (at least 8 pixels). The colour's alpha byte
// plays no part. Pixels outside the glyphs are left as they are. False, with nothing painted, when
// the image has no pixels or GDI cannot give a drawing surface.
bool PaintText(PixWorld& image, const uint8_t* text, int32_t length, uint32_t colour);
