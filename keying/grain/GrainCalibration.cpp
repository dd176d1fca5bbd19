/*
 * Works out record values from the colour sampled with the eyedropper. Storing a backing colour
 * also fixes the backing type, which decides the channel order the other solvers use. The black
 * matte is solved from two samples kept in gBlackMatte, one bright and one dark, so repeated
 * presses refine the result until a reset. The filter area's solver keeps nothing between calls
 * and widens the offsets in the record itself.
 */
#include "keying/grain/GrainCalibration.h"

#include <algorithm>

namespace keying {
namespace grain {

// All zero until GrainResetGlobals has run; the reset puts the bright sample at 255 and the dark
// one at 0.
BlackMatteSamples gBlackMatte;

namespace {

// Dominant, first other and second other channel (red 0, green 1, blue 2) by backing type.
void Order(int type, int& dom, int& o1, int& o2)
{
    switch (type) {
    case 0: dom = 0; o1 = 1; o2 = 2; break;
    case 1: dom = 1; o1 = 2; o2 = 0; break;
    default: dom = 2; o1 = 1; o2 = 0; break;
    }
}

// A ratio whose denominator may be 0: it is then beyond every limit (or 0 for 0 / 0).
float Ratio(int numerator, int denominator)
{
    if (denominator == 0)
        return numerator > 0 ? 1e9f : 0.0f;
    return float(numerator) / float(denominator);
}

}  // namespace

void ResetBrightSample()
{
    gBlackMatte.bright[0] = gBlackMatte.bright[1] = gBlackMatte.bright[2] = 255;
}

void ResetDarkSample()
{
    gBlackMatte.dark[0] = gBlackMatte.dark[1] = gBlackMatte.dark[2] = 0;
}

void GrainResetGlobals()
{
    ResetBrightSample();
    ResetDarkSample();
}

void ForgetSampleOf(int slider)
{
    if (slider == 0)
        ResetBrightSample();
    else if (slider == 1)
        ResetDarkSample();
}

int16_t BackingTypeOf(int red, int green, int blue)
{
    if (red > green && red > blue)
        return 0;
    if (green > red && green > blue)
        return 1;
    return 2;
}

void StoreBackingColour(const int16_t sample[3], int16_t& red, int16_t& green, int16_t& blue, int16_t& type)
{
    red = sample[0];
    green = sample[1];
    blue = sample[2];
    type = BackingTypeOf(red, green, blue);
    // The kept samples are stored in the channel order of the old type and would be misread under
    // a new one.
    GrainResetGlobals();
}

void AutoBlackMatte(int type, float& matteDensity, float& blackGloss, int red, int green, int blue)
{
    int d, a, b;
    Order(type, d, a, b);
    const int colour[3] = {red, green, blue};
    const int dom = colour[d], o1 = colour[a], o2 = colour[b];
    if (dom - std::max(o1, o2) <= 0)
        return;
    int* bright = gBlackMatte.bright;
    int* dark = gBlackMatte.dark;
    float k;
    // A sample counts as bright when either of its other channels is above 125, else as dark.
    if (o1 > 125 || o2 > 125) {
        const float ratio = Ratio(dom, std::min(o1, o2));
        const float figure = Ratio(bright[2], std::min(bright[1], bright[2]));
        if (ratio > figure) {
            bright[0] = dom;
            bright[1] = o1;
            bright[2] = o2;
            k = ratio;
        } else {
            k = figure;
        }
        if (k > 2)
            k = 2;
    } else {
        // The dark sample gives way only to one with a larger excess: after a reset, 60, 40, 30
        // replaces it because 20 is more than 0.
        if (dom - std::max(o1, o2) > dark[0] - std::max(dark[1], dark[2])) {
            dark[0] = dom;
            dark[1] = o1;
            dark[2] = o2;
        }
        k = 1;
    }
    const int brightOther = std::max(bright[1], bright[2]);
    if (brightOther == 0)
        return;
    int16_t g = 0;
    // Gloss and density depend on each other, so they are solved in turns. With dark 60, 40, 30,
    // bright at 255 and k = 1, the first turn gives g = 20 and k = 235 / 255 = 0.92; the second
    // gives 60 - 36 = 24 and k = 0.906, where it settles. The density is then raised to 1 and the
    // gloss is 24.
    for (int i = 0; i < 25; ++i) {
        int gloss = dark[0] - int(k * float(std::max(dark[1], dark[2])));
        g = int16_t(std::max(0, std::min(50, gloss)));
        k = float(bright[0] - g) / float(brightOther);
        k = std::max(0.0f, std::min(2.0f, k));
    }
    matteDensity = std::max(k, 1.0f);
    blackGloss = float(g);
}

bool GrainAutoFilterArea(CntrlRecord& r, int red, int green, int blue)
{
    int d, a, b;
    Order(r.backingType, d, a, b);
    const int backing[3] = {r.backingRed, r.backingGreen, r.backingBlue};
    const int colour[3] = {red, green, blue};
    // The same excess is taken of the backing and of the sample, and their ratio tells how much
    // backing to subtract. Backing 50, 100, 200 of type 2 with density 1 and gloss 0 has 100;
    // sample 40, 70, 120 has 50. Half the backing is removed, leaving 15, 20, 20: the master
    // offset rises to at least 15, green and blue to at least 5.
    float dref = float(backing[d]) - r.blackGloss - r.matteDensity * float(std::max(backing[a], backing[b]));
    // The floor keeps the division below away from zero and negative values.
    if (dref <= 10)
        dref = 10;
    float h = float(colour[d]) - r.blackGloss - r.matteDensity * float(std::max(colour[a], colour[b]));
    if (h <= 0)
        return false;
    int res[3];
    for (int c = 0; c < 3; ++c)
        res[c] = std::max(0, colour[c] - int(h / dref * float(backing[c])));
    float* offsets[3] = {&r.redOffset, &r.greenOffset, &r.blueOffset};
    int smallest = 2;
    if (res[0] < res[1] && res[0] < res[2])
        smallest = 0;
    else if (res[1] < res[0] && res[1] < res[2])
        smallest = 1;
    r.masterOffset = std::max(r.masterOffset, float(res[smallest]));
    // Taking the larger value lets repeated samples add to the filter area instead of replacing
    // the earlier ones; only the limits of 100 and 50 can lower an offset.
    for (int c = 0; c < 3; ++c) {
        const float wanted = c == smallest ? 0.0f : float(res[c] - res[smallest]);
        *offsets[c] = std::max(*offsets[c], wanted);
    }
    if (r.masterOffset > 100)
        r.masterOffset = 100;
    for (float* o : offsets)
        if (*o > 50)
            *o = 50;
    return true;
}

}  // namespace grain
}  // namespace keying
