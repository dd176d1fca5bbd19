/*
 * Draws a bevel two pixels wide, raised or sunken, along the inside of a rectangle in colours from
 * the ramp. DrawRampBevel lays two nested rings with Edges, then overwrites a block of 2 by 2
 * pixels in each corner, so the corners must come last.
 */
#include "editor/controls/RampBevel.h"
#include "framework/UGAColorRamp.h"
#include "port/QuickDraw.h"

// Ramp entries by kind, corner, row and pixel. The corners run top left, top right, bottom left,
// bottom right, the same order as in DrawRampBevel.
const int16_t kRampBevelCorners[2][4][2][2] = {
    // raised
    {{{3, 3}, {3, 2}}, {{4, 5}, {5, 6}}, {{4, 4}, {4, 6}}, {{8, 6}, {6, 3}}},
    // sunken
    {{{4, 6}, {6, 8}}, {{4, 4}, {6, 4}}, {{4, 3}, {4, 4}}, {{2, 3}, {3, 4}}},
};

static void RampLine(int16_t h1, int16_t v1, int16_t h2, int16_t v2, int16_t entry)
{
    const RGBColor colour = UGAColorRamp::GetColor(entry);
    SetForeColorRGB(&colour);
    PenMoveTo(h1, v1);
    PenLineTo(h2, v2);
    CurrentPort()->SetPixelColor(h2, v2, &colour);  // the port's lines leave out their end point
}

// The right and bottom of a Rect lie outside it, hence the - 1. The second pair starts one pixel
// in, leaving the bottom left and top right pixels to the first colour.
static void Edges(const Rect& r, int16_t topLeft, int16_t bottomRight)
{
    RampLine(r.left, int16_t(r.bottom - 1), r.left, r.top, topLeft);
    RampLine(r.left, r.top, int16_t(r.right - 1), r.top, topLeft);
    RampLine(int16_t(r.left + 1), int16_t(r.bottom - 1), int16_t(r.right - 1), int16_t(r.bottom - 1), bottomRight);
    RampLine(int16_t(r.right - 1), int16_t(r.bottom - 1), int16_t(r.right - 1), int16_t(r.top + 1), bottomRight);
}

void DrawRampBevel(const Rect& r, bool sunken)
{
    PenNormal();
    Rect inner = r;
    InsetRect(&inner, 1, 1);
    if (sunken) {
        Edges(r, 7, 3);
        Edges(inner, 9, 2);
    } else {
        Edges(r, 2, 9);
        Edges(inner, 3, 7);
    }
    XGrafPort* port = CurrentPort();
    // The top left pixel of each block: with a right edge of 10, the block covers columns 8 and 9.
    const int16_t corners[4][2] = {{r.left, r.top},
                                   {int16_t(r.right - 2), r.top},
                                   {r.left, int16_t(r.bottom - 2)},
                                   {int16_t(r.right - 2), int16_t(r.bottom - 2)}};
    const int kind = sunken ? 1 : 0;
    for (int corner = 0; corner < 4; ++corner)
        for (int row = 0; row < 2; ++row)
            for (int pixel = 0; pixel < 2; ++pixel) {
                const RGBColor colour = UGAColorRamp::GetColor(kRampBevelCorners[kind][corner][row][pixel]);
                port->SetPixelColor(int16_t(corners[corner][0] + pixel), int16_t(corners[corner][1] + row), &colour);
            }
}
