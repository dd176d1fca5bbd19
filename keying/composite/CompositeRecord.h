// The compositing effect's control record: its whole settings, kept in the host's settings
// handle and written raw (312 bytes, little-endian, no header) as preference and control files.
#pragma once
#include "keying/shell/SliderConverter.h"

#include <cstddef>
#include <cstdint>

namespace keying {
namespace composite {

enum { kRed = 0, kGreen = 1, kBlue = 2 };
// Backing types: the backing channel.
enum { kRedBacking = 0, kGreenBacking = 1, kBlueBacking = 2 };

struct CntrlRecord {
    float headerValue;         // 0: written by the defaults, never read
    float backingMatteLevel;   // 4: written by every pre-pass
    float matteDensity;        // 8: the first of the 45 slider fields (edit 101)
    float blackGloss;          // 12
    float blackGloss2;         // 16
    float densityA;            // 20
    float densityB;            // 24
    float cleanUp;             // 28
    float cleanUpBalance;      // 32
    float bgLevelBalance;      // 36
    float shadowNoise;         // 40
    float sizing;              // 44
    float screenRed;           // 48
    float screenGreen;         // 52
    float screenBlue;          // 56
    float whiteBalance;        // 60
    float grayBalance;         // 64
    float blackBalance;        // 68
    float gate13;              // 72
    float gate2;               // 76
    float fgLevel[3];          // 80: red, green, blue
    float fgGamma[3];          // 92
    float fgBlack[3];          // 104
    float fgSaturation[3];     // 116
    float bgLevel[3];          // 128
    float bgGamma[3];          // 140
    float bgBlack[3];          // 152
    float bgSaturation[3];     // 164
    float bgTestRed;           // 176
    float bgTestGreen;         // 180
    float bgTestBlue;          // 184: the last slider field (edit 145)
    int16_t fgMatteSource;     // 188: 0 none, 1 alpha of image A, 2 alpha of image B
    int16_t fgMatteInvert;     // 190
    int16_t bgMatteSource;     // 192
    int16_t bgMatteInvert;     // 194
    int16_t matteOutEnable;    // 196
    int16_t matteOutInvert;    // 198
    int16_t matteOnly;         // 200
    int16_t bgTestEnabled;     // 202
    int16_t backingRed;        // 204
    int16_t backingGreen;      // 206
    int16_t backingBlue;       // 208
    int16_t backingType;       // 210
    uint8_t reserved[100];     // 212: kept so the record and its files are 312 bytes
};
static_assert(sizeof(CntrlRecord) == 312, "control record");
static_assert(offsetof(CntrlRecord, matteDensity) == 8 && offsetof(CntrlRecord, fgLevel) == 80 &&
                  offsetof(CntrlRecord, bgTestBlue) == 184 && offsetof(CntrlRecord, fgMatteSource) == 188 &&
                  offsetof(CntrlRecord, backingType) == 210 && offsetof(CntrlRecord, reserved) == 212,
              "control record");

// The 45 slider fields, in edit-field order (edit 101 + index).
const int kSliderCount = 45;
inline float* SliderField(CntrlRecord& record, int index) { return &record.matteDensity + index; }
inline const float* SliderField(const CntrlRecord& record, int index) { return &record.matteDensity + index; }
const SliderConverter& SliderConverterOf(int index);
// The factory default of slider field index.
float SliderDefault(int index);

// Factory defaults; backingMatteLevel and the trailing bytes are left as they are.
void CompositeSetDefaults(CntrlRecord& record);
// Copies headerValue, the slider fields, the toggles and the backing; not backingMatteLevel and
// not the trailing bytes.
void CompositeCopyControlRecord(CntrlRecord& target, const CntrlRecord& source);
// Brings every field into the range the effect can handle (after a file or a host record was
// read): what the dialog and the calibrations can reach stays as it is.
void CompositeClampRecord(CntrlRecord& record);

}  // namespace composite
}  // namespace keying
