// Toolbox value types the engine is written against, laid out as on the Mac.
#pragma once
#include <cstdint>

typedef int16_t OSErr;
typedef int32_t OSStatus;
typedef uint32_t OSType;
typedef uint32_t ResType;
typedef unsigned char Boolean;
typedef char* Ptr;
typedef unsigned char Str255[256];
typedef unsigned char Str63[64];
typedef unsigned char Str31[32];
typedef const unsigned char* ConstStr255Param;
typedef unsigned char* StringPtr;

enum : OSErr {
    noErr = 0,
    unimpErr = -4,
    ioErr = -36,
    eofErr = -39,
    paramErr = -50,
    noScrapErr = -100,
    noTypeErr = -102,
    memFullErr = -108,
    userCanceledErr = -128,
    resNotFound = -192,
};

struct Point {
    int16_t v;
    int16_t h;
};

struct Rect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

struct RGBColor {
    uint16_t red;
    uint16_t green;
    uint16_t blue;
};

// Four-character codes are written as multi-character literals ('PPob'): first character in the high byte.
constexpr OSType FourCC(char a, char b, char c, char d)
{
    return (OSType(uint8_t(a)) << 24) | (OSType(uint8_t(b)) << 16) | (OSType(uint8_t(c)) << 8) | OSType(uint8_t(d));
}
