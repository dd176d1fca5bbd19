// The pairs that show a record's floating-point field as a slider position 0-100 and write a
// position back. Reading truncates toward zero; the formulas are the dialog's, constant for
// constant.
#pragma once

namespace keying {

struct SliderConverter {
    float (*read)(float field);    // the position before truncation
    float (*write)(int position);  // the field for a position
};

namespace sliders {

// matteDensity: 0-2 in steps of 0.02.
extern const SliderConverter kMatteDensity;
// blackGloss, blackGloss2: 0-50 in steps of 0.5.
extern const SliderConverter kGloss;
// densities, cleanUp, sizing, gates: 0-1 in steps of 0.01.
extern const SliderConverter kUnit;
// cleanUpBalance and the grain effect's master offset: the position itself.
extern const SliderConverter kPlain;
// bgLevelBalance: 0.75-1.25 around 1.0 at position 50.
extern const SliderConverter kLevelBalance;
// shadowNoise: 0.9-1.0.
extern const SliderConverter kShadowNoise;
// screen and black offsets: -50..+50 around position 50.
extern const SliderConverter kOffset;
// whiteBalance: 0.6-1.4.
extern const SliderConverter kWhiteBalance;
// gamma bends: -200..+200 around position 50.
extern const SliderConverter kGamma;
// levels and saturations: 0-1.25.
extern const SliderConverter kLevel;
// test colour: 0-255.
extern const SliderConverter kTestColour;

}  // namespace sliders

// The position a field shows: trunc(read(field)).
inline int SliderPosition(const SliderConverter& converter, float field)
{
    return int(converter.read(field));
}

}  // namespace keying
