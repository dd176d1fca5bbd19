// "Over" of one straight-colour pixel onto another: the last step of every flat composite.
#pragma once
#include <cstdint>

// Lays *source over *destination (both B, G, R, A in memory, colour not premultiplied).
void BlendPixelOver(uint32_t* destination, const uint32_t* source);
