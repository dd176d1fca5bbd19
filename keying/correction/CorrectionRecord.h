// The backing correction effect's control record: 120 bytes, its fields at the start, the rest
// kept as it is and saved with it.
#pragma once
#include <cstddef>
#include <cstdint>

namespace keying {
namespace correction {

struct CntrlRecord {
    float headerValue;    // 0: never read
    float matteDensity;   // 4: K1
    float blackGloss;     // 8: K2
    int16_t backingRed;   // 12
    int16_t backingGreen; // 14
    int16_t backingBlue;  // 16
    int16_t backingType;  // 18: 0 red, 1 green, 2 blue
    uint8_t reserved[100];
};
static_assert(sizeof(CntrlRecord) == 120, "control record");
static_assert(offsetof(CntrlRecord, matteDensity) == 4 && offsetof(CntrlRecord, backingRed) == 12 &&
                  offsetof(CntrlRecord, backingType) == 18,
              "control record");

void CorrectionSetDefaults(CntrlRecord& record);
void CorrectionCopyControlRecord(CntrlRecord& target, const CntrlRecord& source);
void CorrectionClampRecord(CntrlRecord& record);

}  // namespace correction
}  // namespace keying
