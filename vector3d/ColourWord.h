// The engine's colour of a face, a screen polygon and a map cell's owner, and the three-byte
// colour the output devices take.
#pragma once
#include <cstdint>

// Three bytes red, green, blue as the devices draw them.
struct RgbColor {
    uint8_t red, green, blue;
};

inline bool operator==(const RgbColor& a, const RgbColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Top byte 0xC0: direct red, green, blue in bits 16-23, 8-15, 0-7; 0: black; anything else an
// indexed colour from its low six bits. 0xFFFFFFFF marks a cell that no surface owns.
typedef uint32_t ColourWord;

const ColourWord kNoColourOwner = 0xFFFFFFFFu;

inline ColourWord DirectColourWord(uint8_t red, uint8_t green, uint8_t blue)
{
    return 0xC0000000u | (uint32_t(red) << 16) | (uint32_t(green) << 8) | uint32_t(blue);
}

RgbColor ColourWordToRgb(ColourWord word);
