/*
 * Evens out a coloured backing by comparing each foreground pixel with the same pixel of a
 * reference picture. Excess measures how far the backing's dominant colour stands above the other
 * two, and the ratio of the two excesses decides how much of the difference between the set
 * backing colour and the reference is added to the foreground. Prepare must run first, as it
 * derives the values that ProcessRows only reads; bands of rows can then be done separately.
 */
#include "tests/keying/reference/ReferenceBackingCorrection.h"

#include <algorithm>

namespace keying {
namespace correction {
namespace reference {

void BackingCorrection::Prepare(const CntrlRecord& record)
{
    mRecord = record;
    CorrectionClampRecord(mRecord);
    const CntrlRecord& r = mRecord;
    switch (r.backingType) {
    case 0: mDom = 0; mO1 = 1; mO2 = 2; break;
    case 1: mDom = 1; mO1 = 2; mO2 = 0; break;
    default: mDom = 2; mO1 = 1; mO2 = 0; break;
    }
    const int backing[3] = {r.backingRed, r.backingGreen, r.backingBlue};
    const int domB = backing[mDom];
    // With backing 50, 100, 200, density 1 and no gloss this is 0.95 * (200 - 100) = 95, a share
    // of 0.475. Excess then caps a pixel whose dominant value is 100 at 47.
    float dref = float(0.95 * (float(domB) - r.blackGloss - r.matteDensity * float(std::max(backing[mO1], backing[mO2]))));
    if (dref <= 10)
        dref = 10;
    // A black backing has no share to give: the foreground then passes unchanged.
    mHasScale = domB > 0;
    mShare = mHasScale ? dref / float(domB) : 0.0f;
    mGloss = int(r.blackGloss);
}

int BackingCorrection::Excess(const uint8_t* p) const
{
    // Colours count from red 0 to blue 2 but pixels store blue first, hence 2 - colour.
    const int dom = p[2 - mDom];
    const int o = std::max(p[2 - mO1], p[2 - mO2]);
    int e = dom - int16_t(int(mRecord.matteDensity * float(o))) - int16_t(mGloss);
    if (e <= 0)
        return 0;
    return std::min(e, int(mShare * float(dom)));
}

void BackingCorrection::ProcessRows(const CorrectionFrame& f, int32_t firstRow, int32_t rows) const
{
    const int backing[3] = {mRecord.backingBlue, mRecord.backingGreen, mRecord.backingRed};  // by byte
    for (int32_t y = firstRow; y < firstRow + rows; ++y) {
        const uint8_t* fg = f.foreground + y * f.foregroundStride;
        const uint8_t* ref = f.reference + y * f.referenceStride;
        uint8_t* out = f.output + y * f.outputStride;
        uint8_t* matte = f.matteView != nullptr ? f.matteView + y * f.matteStride : nullptr;
        for (int32_t x = 0; x < f.width; ++x) {
            const uint8_t* s = fg + 4 * x;
            const uint8_t* c = ref + 4 * x;
            uint8_t* po = out + 4 * x;
            // Zero also guards the division below, and leaves u at 0, so the matte is black there.
            const int referenceExcess = mHasScale ? Excess(c) : 0;
            float u = 0;
            if (referenceExcess == 0) {
                po[0] = s[0];
                po[1] = s[1];
                po[2] = s[2];
            } else {
                u = float(Excess(s)) / float(referenceExcess);
                if (u > 1)
                    u = 1;
                for (int b = 0; b < 3; ++b) {
                    // With u 0.5, backing 200 and reference 180, the foreground gains 10.
                    int v = s[b] + int(u * float(backing[b] - c[b]));
                    po[b] = uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
                }
            }
            po[3] = 0;
            if (matte != nullptr) {
                uint8_t* pm = matte + 4 * x;
                pm[0] = pm[1] = pm[2] = uint8_t(int(u * 255));
                pm[3] = 0;
            }
        }
    }
}

}  // namespace reference
}  // namespace correction
}  // namespace keying
