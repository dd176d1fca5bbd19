/*
 * Holds one table with a row for each slider field, giving its converter, its range and its
 * factory default, and drives the record's defaults and clamping from it. The table and the record
 * are tied together by position alone: row i describes the float that SliderField reaches i places
 * after matteDensity. The toggles, matte sources and backing fields are 16-bit and lie outside
 * that run, so each function handles them by name. A new one has to be added to the defaults, the
 * copy and the clamp separately.
 */
#include "keying/composite/CompositeRecord.h"

#include "keying/shell/FieldClamp.h"

namespace keying {
namespace composite {

namespace {

// One row of kFields. Rows must stay in the record's field order, because nothing but the index
// links them. A table with too few rows would still compile, leaving zero ranges and a null
// converter that SliderConverterOf would dereference. The limits also carry assumptions made
// elsewhere: the wide row loop counts on a gloss of at most 50 to keep its lane values small.
struct FieldRange {
    const SliderConverter* converter;
    float low, high, fallback;  // fallback: the factory default
};

// Ranges cover every value the sliders and the calibrations can set (cleanUp up to 3 from the
// white-matte calibration).
const FieldRange kFields[kSliderCount] = {
    {&sliders::kMatteDensity, 0, 2, 1.0f},      // matteDensity
    {&sliders::kGloss, 0, 50, 0},               // blackGloss
    {&sliders::kGloss, 0, 50, 0},               // blackGloss2
    {&sliders::kUnit, 0, 1, 1.0f},              // densityA
    {&sliders::kUnit, 0, 1, 1.0f},              // densityB
    {&sliders::kUnit, 0, 3, 0},                 // cleanUp
    {&sliders::kPlain, 0, 100, 50.0f},          // cleanUpBalance
    {&sliders::kLevelBalance, 0.75f, 1.25f, 1.0f},  // bgLevelBalance
    {&sliders::kShadowNoise, 0.9f, 1.0f, 0.95f},    // shadowNoise
    {&sliders::kUnit, 0, 1, 0},                 // sizing
    {&sliders::kOffset, -50, 50, 0},            // screenRed
    {&sliders::kOffset, -50, 50, 0},            // screenGreen
    {&sliders::kOffset, -50, 50, 0},            // screenBlue
    {&sliders::kWhiteBalance, 0.6f, 1.4f, 1.001f},  // whiteBalance
    {&sliders::kGamma, -200, 200, 0.5f},        // grayBalance
    {&sliders::kOffset, -50, 50, 0},            // blackBalance
    {&sliders::kUnit, 0, 1, 1.0f},              // gate13
    {&sliders::kUnit, 0, 1, 0},                 // gate2
    {&sliders::kLevel, 0, 1.25f, 1.0f},         // fgLevel
    {&sliders::kLevel, 0, 1.25f, 1.0f},
    {&sliders::kLevel, 0, 1.25f, 1.0f},
    {&sliders::kGamma, -200, 200, 1.0f},        // fgGamma
    {&sliders::kGamma, -200, 200, 1.0f},
    {&sliders::kGamma, -200, 200, 1.0f},
    {&sliders::kOffset, -50, 50, 0},            // fgBlack
    {&sliders::kOffset, -50, 50, 0},
    {&sliders::kOffset, -50, 50, 0},
    {&sliders::kLevel, 0, 1.25f, 1.0f},         // fgSaturation
    {&sliders::kLevel, 0, 1.25f, 1.0f},
    {&sliders::kLevel, 0, 1.25f, 1.0f},
    {&sliders::kLevel, 0, 1.25f, 1.0f},         // bgLevel
    {&sliders::kLevel, 0, 1.25f, 1.0f},
    {&sliders::kLevel, 0, 1.25f, 1.0f},
    {&sliders::kGamma, -200, 200, 1.0f},        // bgGamma
    {&sliders::kGamma, -200, 200, 1.0f},
    {&sliders::kGamma, -200, 200, 1.0f},
    {&sliders::kOffset, -50, 50, 0},            // bgBlack
    {&sliders::kOffset, -50, 50, 0},
    {&sliders::kOffset, -50, 50, 0},
    {&sliders::kLevel, 0, 1.25f, 1.0f},         // bgSaturation
    {&sliders::kLevel, 0, 1.25f, 1.0f},
    {&sliders::kLevel, 0, 1.25f, 1.0f},
    {&sliders::kTestColour, 0, 255, 1.0f},      // bgTestRed
    {&sliders::kTestColour, 0, 255, 1.0f},
    {&sliders::kTestColour, 0, 255, 1.0f},
};

}  // namespace

// An index outside 0 to 44 gets the converter of row 0, matteDensity, so the table is not read out
// of bounds.
const SliderConverter& SliderConverterOf(int index)
{
    return *kFields[index >= 0 && index < kSliderCount ? index : 0].converter;
}

// Falls back to row 0 in the same way: index 45 returns matteDensity's 1.0.
float SliderDefault(int index)
{
    return kFields[index >= 0 && index < kSliderCount ? index : 0].fallback;
}

void CompositeSetDefaults(CntrlRecord& r)
{
    r.headerValue = 200.0f;
    // Walks the floats from offset 8 on; the last index, 44, lands on 8 + 44 x 4 = 184,
    // bgTestBlue.
    for (int i = 0; i < kSliderCount; ++i)
        *SliderField(r, i) = kFields[i].fallback;
    r.fgMatteSource = 0;
    r.fgMatteInvert = 0;
    r.bgMatteSource = 0;
    r.bgMatteInvert = 0;
    r.matteOutEnable = 0;
    r.matteOutInvert = 0;
    r.matteOnly = 0;
    r.bgTestEnabled = 0;
    // The default colour agrees with the default type: blue, at 200, is its strongest channel.
    r.backingRed = 50;
    r.backingGreen = 100;
    r.backingBlue = 200;
    r.backingType = kBlueBacking;
}

// Goes field by field because a whole-struct assignment would also overwrite the target's
// backingMatteLevel and trailing bytes. Values are copied as they are, without clamping.
void CompositeCopyControlRecord(CntrlRecord& target, const CntrlRecord& source)
{
    target.headerValue = source.headerValue;
    for (int i = 0; i < kSliderCount; ++i)
        *SliderField(target, i) = *SliderField(source, i);
    target.fgMatteSource = source.fgMatteSource;
    target.fgMatteInvert = source.fgMatteInvert;
    target.bgMatteSource = source.bgMatteSource;
    target.bgMatteInvert = source.bgMatteInvert;
    target.matteOutEnable = source.matteOutEnable;
    target.matteOutInvert = source.matteOutInvert;
    target.matteOnly = source.matteOnly;
    target.bgTestEnabled = source.bgTestEnabled;
    target.backingRed = source.backingRed;
    target.backingGreen = source.backingGreen;
    target.backingBlue = source.backingBlue;
    target.backingType = source.backingType;
}

void CompositeClampRecord(CntrlRecord& r)
{
    // headerValue is never read and backingMatteLevel is rewritten by every pre-pass: both stay
    // as stored, so a file reads back byte for byte.
    for (int i = 0; i < kSliderCount; ++i)
        ClampField(*SliderField(r, i), kFields[i].low, kFields[i].high, kFields[i].fallback);
    // Sources are 0 to 2. The wide row loop takes the alpha of image B for any nonzero source
    // other than 1.
    ClampField(r.fgMatteSource, 0, 2);
    ClampField(r.fgMatteInvert, 0, 1);
    ClampField(r.bgMatteSource, 0, 2);
    ClampField(r.bgMatteInvert, 0, 1);
    ClampField(r.matteOutEnable, 0, 1);
    ClampField(r.matteOutInvert, 0, 1);
    ClampField(r.matteOnly, 0, 1);
    ClampField(r.bgTestEnabled, 0, 1);
    ClampField(r.backingRed, 0, 255);
    ClampField(r.backingGreen, 0, 255);
    ClampField(r.backingBlue, 0, 255);
    // The three types are also channel indices: red 0, green 1, blue 2.
    ClampField(r.backingType, 0, 2);
}

}  // namespace composite
}  // namespace keying
