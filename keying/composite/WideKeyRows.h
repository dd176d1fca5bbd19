// The compositing keyer's rows several pixels at a time, for renders without the saturation and
// black-lift corrections: the per-pixel arithmetic of the tables worked in vector lanes (four of
// SSE2, or eight of AVX2 where the processor has them), every lane giving the one-pixel bytes.
#pragma once
#include "keying/composite/CompositeRecord.h"

#include <cstdint>

namespace keying {
namespace composite {

struct CompositeFrame;

// What the lanes read of one pre-pass: its scalars, and its tables widened to 32-bit entries so
// that any lane width looks them up alike.
struct WideKeyTables {
    int backingChannel = kBlue;  // S: red 0, green 1, blue 2
    int32_t blackGloss = 0;
    float limitRatio = 1, matteScale = 1, sampleScale = 0, sizing = 0, cleanFg = 0, bgGain = 1;
    float screenUnit[3] = {};
    int32_t testColour[3] = {};
    int fgMatteSource = 0, bgMatteSource = 0;
    bool fgMatteInvert = false, bgMatteInvert = false, matteOnly = false, matteOutEnable = false;
    bool matteOutInvert = false, bgTest = false;
    bool loweredIsIdentity = false, densitiesAreIdentity = false, fgIsIdentity = false;
    bool backgroundIsIdentity = false, flareIsPlain = false, gatesArePlain = false;
    int32_t md[256], da[256], db[256], lowered[256], flare[256], g13[256], g13c[256], g2[256];
    int32_t fg[3][256], background[3][256];
};

// Keys rows firstRow .. firstRow + rows - 1 with the widest lanes in use.
void WideKeyRows(const WideKeyTables& tables, const CompositeFrame& frame, int32_t firstRow, int32_t rows);

// Built for AVX2; called only once the processor is known to have it.
void WideKeyRowsAvx2(const WideKeyTables& tables, const CompositeFrame& frame, int32_t firstRow, int32_t rows);

}  // namespace composite
}  // namespace keying
