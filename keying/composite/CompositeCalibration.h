// Calibration of the compositing effect from eyedropper samples: Black Matte solves Matte
// Density and Black Gloss so foreground samples get no matte, White Matte sets the clean-up
// from a partly transparent sample, and the colour matching solves level, gamma and black of
// one picture so that its black, mid and white samples match the other's. All of them use the
// tables of the last pre-pass.
#pragma once
#include "keying/composite/CompositeKeyer.h"

#include <cstdint>

namespace keying {
namespace composite {

struct CalibrationSamples {
    int bright[3];  // backing channel, first and second other channel: S, P1, P2
    int dark[3];
    // Colour-matching pairs, red, green, blue: foreground sample, background sample.
    int whiteFg[3], whiteBg[3];
    int midFg[3], midBg[3];
    int blackFg[3], blackBg[3];
};
extern CalibrationSamples gCalibration;

// Resets every kept sample (set-up, "Backing Color").
void CompositeLoadGlobals();
void ResetBrightSample();
void ResetDarkSample();

// Both take the FG colour (red, green, blue) and change the record only as described; a sample
// that cannot be used leaves it as it is.
void CompositeBlackMatte(CntrlRecord& record, const CompositeKeyer& keyer, int red, int green, int blue);
void CompositeWhiteMatte(CntrlRecord& record, const CompositeKeyer& keyer, int red, int green, int blue);

// The keyer's matte, backing removal and flare on an FG colour (no Black Gloss 2 lowering).
void ProcessForegroundSample(const CompositeKeyer& keyer, const int in[3], int out[3]);
// The current background adjustments on a BG colour.
void ProcessBackgroundSample(const CompositeKeyer& keyer, const int in[3], int out[3]);

enum MatchKind { kMatchLevels, kMatchGammas, kMatchBlacks };
// Stores the prepared pair as the white (levels), mid (gammas) or black (blacks) pair, then
// solves the foreground (fromForeground) or the background. False when a sample component
// that the solver divides by is 0: the record is then left as it was.
bool MatchColours(CntrlRecord& record, const CompositeKeyer& keyer, bool fromForeground, MatchKind kind,
                  const int16_t fgColour[3], const int16_t bgColour[3]);
bool MatchForegroundToBackground(CntrlRecord& record);
bool MatchBackgroundToForeground(CntrlRecord& record);

}  // namespace composite
}  // namespace keying
