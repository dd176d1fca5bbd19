/*
 * Maps record fields to slider positions and back through pairs of linear functions. A read gives
 * the position with its fraction, which SliderPosition cuts off; a write turns a whole position
 * into a field. Pairs whose steps are inexact in binary add 0.1 on reading, so that a written
 * position reads back as itself.
 */
#include "keying/shell/SliderConverter.h"

namespace keying {
namespace sliders {

namespace {

// Double constants as written: the arithmetic is the dialog's own.
float ReadMatteDensity(float x) { return float(x * 50 + 0.1); }
float WriteMatteDensity(int v) { return float(v * 0.02); }
// Halves are exact in a float, so no 0.1 is needed.
float ReadGloss(float x) { return x * 2; }
float WriteGloss(int v) { return float(v * 0.5); }
// Position 29 is stored as a float just under 0.29, times 100 about 28.9999992; without the 0.1 it
// would truncate to 28.
float ReadUnit(float x) { return float(x * 100 + 0.1); }
float WriteUnit(int v) { return float(v * 0.01); }
float ReadPlain(float x) { return x; }
float WritePlain(int v) { return float(v); }
float ReadLevelBalance(float x) { return float((x - 1) * 200 + 50 + 0.1); }
float WriteLevelBalance(int v) { return float((v - 50) * 0.005 + 1); }
float ReadShadowNoise(float x) { return float((x - 0.9) * 1000 + 0.1); }
float WriteShadowNoise(int v) { return float(v * 0.001 + 0.9); }
float ReadOffset(float x) { return x + 50; }
float WriteOffset(int v) { return float(v - 50); }
float ReadWhiteBalance(float x) { return float((x - 0.6) * 125 + 0.1); }
float WriteWhiteBalance(int v) { return float(v * 0.008 + 0.6); }
float ReadGamma(float x) { return float(x * 0.25 + 50); }
float WriteGamma(int v) { return float((v - 50) * 4); }
float ReadLevel(float x) { return float(x * 80 + 0.1); }
float WriteLevel(int v) { return float(v * 0.0125); }
// A field of 128 gives about 50.3 and shows 50, but writing 50 stores 127.5: a field between steps
// changes when written back.
float ReadTestColour(float x) { return float(x * 0.39215687 + 0.1); }
float WriteTestColour(int v) { return float(v * 2.55); }

}  // namespace

const SliderConverter kMatteDensity = {ReadMatteDensity, WriteMatteDensity};
const SliderConverter kGloss = {ReadGloss, WriteGloss};
const SliderConverter kUnit = {ReadUnit, WriteUnit};
const SliderConverter kPlain = {ReadPlain, WritePlain};
const SliderConverter kLevelBalance = {ReadLevelBalance, WriteLevelBalance};
const SliderConverter kShadowNoise = {ReadShadowNoise, WriteShadowNoise};
const SliderConverter kOffset = {ReadOffset, WriteOffset};
const SliderConverter kWhiteBalance = {ReadWhiteBalance, WriteWhiteBalance};
const SliderConverter kGamma = {ReadGamma, WriteGamma};
const SliderConverter kLevel = {ReadLevel, WriteLevel};
const SliderConverter kTestColour = {ReadTestColour, WriteTestColour};

}  // namespace sliders
}  // namespace keying
