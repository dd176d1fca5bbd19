// Colours and 16.16 angles shared by every engine module.
#pragma once
#include <cstdint>

// Pixel words: B, G, R, A from the low byte, so written here as 0xAARRGGBB.
constexpr uint32_t ColorTransparent = 0x00000000;  // clear value of every engine image
constexpr uint32_t ColorBlack = 0xFF000000;        // opaque black: solid media default, frame clear colour
constexpr uint32_t ColorWhite = 0xFFFFFFFF;
constexpr uint32_t ColorRed = 0xFFFF0000;   // shape outline colour B
constexpr uint32_t ColorBlue = 0xFF0000FF;  // shape outline colour A

// Angles in 16.16 fixed point: radians first, then degrees.
constexpr int32_t FixedPi = 205887;
constexpr int32_t FixedMinusPi = -205887;
constexpr int32_t FixedTwoPi = 411774;
constexpr int32_t FixedHalfPi = 102943;
constexpr int32_t FixedMinusHalfPi = -102943;
constexpr int32_t Fixed360Degrees = 0x1680000;
constexpr int32_t Fixed180Degrees = 0xB40000;
constexpr int32_t FixedMinus90Degrees = int32_t(0xFFA60000u);
constexpr int32_t FixedMinus180Degrees = int32_t(0xFF4C0000u);
constexpr int32_t Fixed90Degrees = 0x5A0000;

// 0.5 * sqrt(8388608).
constexpr float HalfSqrt8388608 = 1448.1547f;
