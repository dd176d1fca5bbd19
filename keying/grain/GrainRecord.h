// The grain removal effect's control record: 136 bytes, its fields at the start, the rest kept
// as it is and saved with it.
#pragma once
#include <cstddef>
#include <cstdint>

namespace keying {
namespace grain {

struct CntrlRecord {
    float headerValue;    // 0: never read
    float matteDensity;   // 4: K1, weight of the brighter of the two other channels
    float blackGloss;     // 8: K2, subtracted from the excess
    float masterOffset;   // 12: tolerance of all three channels
    float redOffset;      // 16
    float greenOffset;    // 20
    float blueOffset;     // 24
    int16_t backingRed;   // 28
    int16_t backingGreen; // 30
    int16_t backingBlue;  // 32
    int16_t backingType;  // 34: 0 red, 1 green, 2 blue
    uint8_t reserved[100];
};
static_assert(sizeof(CntrlRecord) == 136, "control record");
static_assert(offsetof(CntrlRecord, matteDensity) == 4 && offsetof(CntrlRecord, backingRed) == 28 &&
                  offsetof(CntrlRecord, backingType) == 34,
              "control record");

void GrainSetDefaults(CntrlRecord& record);
void GrainCopyControlRecord(CntrlRecord& target, const CntrlRecord& source);
void GrainClampRecord(CntrlRecord& record);

}  // namespace grain
}  // namespace keying
