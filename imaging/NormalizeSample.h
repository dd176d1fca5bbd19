// Turns the weighted channel sums of an area sample into a pixel.
#pragma once
#include <cstdint>

// sums: B, G, R, A, each weighted in 1/256 of `total`. Divides by total x 255/256 so a uniform
// area of 255 stays 255; each byte is limited to 255. Totals below 2 count as 2. Returns out.
uint32_t* NormalizeSample(uint32_t* out, const uint32_t sums[4], uint32_t total);
