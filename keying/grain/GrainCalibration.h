// Calibration of the grain removal (and backing correction) effect from the averaged eyedropper
// sample: the backing colour and type, the black matte (Matte Density and Black Gloss from a
// bright and a dark subject sample) and the filter area's tolerances (grain effect only).
#pragma once
#include "keying/grain/GrainRecord.h"

#include <cstdint>

namespace keying {
namespace grain {

// Kept between presses of "Black Matte"; each is (dominant, first other, second other).
struct BlackMatteSamples {
    int bright[3];
    int dark[3];
};
extern BlackMatteSamples gBlackMatte;

void GrainResetGlobals();
void ResetBrightSample();
void ResetDarkSample();

// The black-matte sample a slider was solved from (0 the bright one, 1 the dark one) forgotten
// when that slider is set back to its default; other sliders keep both.
void ForgetSampleOf(int slider);

// 0 red when red is the largest, 1 green when green is, else 2 blue (ties go to blue).
int16_t BackingTypeOf(int red, int green, int blue);
// The averaged sample as a record's backing colour and type; the black-matte samples forgotten.
void StoreBackingColour(const int16_t sample[3], int16_t& red, int16_t& green, int16_t& blue, int16_t& type);

// Solves Matte Density and Black Gloss from a sample; a sample whose dominant channel does not
// exceed its others changes nothing. Works on any record with these two fields.
void AutoBlackMatte(int backingType, float& matteDensity, float& blackGloss, int red, int green, int blue);
// Widens the tolerances so the sample lies in the filter area; false (nothing changed) when the
// sample holds no backing.
bool GrainAutoFilterArea(CntrlRecord& record, int red, int green, int blue);

}  // namespace grain
}  // namespace keying
