// Anti-aliased one-pixel lines with 16.16 end points: each step of the major axis shares the
// colour between the two pixels the line passes between. The shape outlines draw with it.
#pragma once
#include <cstdint>

class PixWorld;

class FixedLineDrawer {
public:
    // colour: a pixel word; its alpha is never written. The target must outlive the drawer.
    FixedLineDrawer(PixWorld& target, uint32_t colour);

    // End points in the target's coordinates, 16.16 fixed point. A segment of no length draws
    // nothing; pixels outside the target are skipped.
    void Draw(int32_t vStart, int32_t hStart, int32_t vEnd, int32_t hEnd);

    // A coordinate in pixels as 16.16, rounded to nearest (saturating).
    static int32_t ToFixed(float value);

private:
    // Keeps w / 256 of the old pixel; nothing outside the target.
    void Blend(int32_t row, int32_t column, int32_t w);

    PixWorld& mTarget;
    int16_t mWidth;
    int16_t mHeight;
    uint32_t mColour;
    int32_t mMajor = 0;
    int32_t mMinor = 0;
    int32_t mMajorEnd = 0;
    int32_t mMinorEnd = 0;
    int32_t mFraction = 0;
    int32_t mFractionStep = 0;
    int32_t mMajorStep = 0x10000;
    int32_t mFractionUnit = 0xFF00;
    bool mShallow = false;
    bool mDescending = false;
};
