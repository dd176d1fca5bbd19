/*
 * Unpacks direct words and maps indexed ones, by shuffling and partly inverting six bits, to
 * channel levels of 0, 70, 140 or 210.
 */
#include "vector3d/ColourWord.h"

RgbColor ColourWordToRgb(ColourWord word)
{
    if ((word >> 24) == 0xC0u)
        return RgbColor{uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)};
    if (word == 0)
        return RgbColor{0, 0, 0};
    const uint32_t c = word & 63u;
    uint32_t t = 0;
    if (c & 1u)
        t = 8;
    if (c & 2u)
        t = (c & 1u) ? 10u : 2u;
    if (c & 4u)
        t |= 16u;
    if (c & 8u)
        t |= 1u;
    if (c & 16u)
        t |= 32u;
    if (c & 32u)
        t |= 4u;
    // Word 1 gives t = 8 and u = 0xA7, hence red 210, green 70, blue 140.
    const uint32_t u = t ^ 0xAFu;
    return RgbColor{uint8_t((u & 3u) * 70u), uint8_t(((u >> 2) & 3u) * 70u), uint8_t(((u >> 4) & 3u) * 70u)};
}
