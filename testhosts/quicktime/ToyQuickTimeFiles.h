// The files the stand-in QuickTime client library reads, all big-endian:
//
// Movie ("ZQTM"): 'ZQTM', int32 time scale, int32 duration, Rect box (top, left, bottom, right as
// int16), int16 track count (0 to 8), then one media type (OSType) per track. Frame at time t,
// pixel at column x, row y of the box: blue = (3x + t) & 255, green = (5y + (t >> 2)) & 255,
// red = (x + y + (t >> 4)) & 255, alpha 255. Drawn only while a picture track ('vide' or 'm1v ')
// is enabled.
//
// Picture ("ZPCT"): 'ZPCT', Rect bounds, uint32 flags, uint32 seed. Pixel at column x, row y of the
// bounds: blue = (x + seed) & 255, green = (y + (seed >> 8)) & 255, red = (x ^ y) & 255, alpha 255.
// Flag 1: the importer search answers -9995 together with an importer. Flag 2: drawing fails.
#pragma once
#include <cstdint>

namespace toyqt {

const uint32_t kMovieMagic = 0x5A51544D;    // 'ZQTM'
const uint32_t kPictureMagic = 0x5A504354;  // 'ZPCT'
const int kMaxTracks = 8;
const uint32_t kAnswerSuccessCode = 1;
const uint32_t kDrawFails = 2;

// Codes of the stand-in's own.
const int16_t kNotAMovieErr = -2048;
const int16_t kBadPictureErr = -8969;
const int16_t kInvalidObjectErr = -2010;

}  // namespace toyqt
