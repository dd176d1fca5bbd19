/*
 * Turns one control record into the constants of the backing correction and runs the row loop with
 * them. Prepare has to come first: it fills mRow, which ProcessRows hands to the lanes, and the
 * members Excess reads for a single pixel. Both of those are const and only read what Prepare
 * left, so bands of rows can be worked side by side.
 */
#include "keying/correction/BackingCorrection.h"

#include "keying/correction/CorrectionLanes.h"
#include "keying/shell/KeyLanes.h"

#include <algorithm>
#include <cstring>

namespace keying {
namespace correction {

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
    // Backing 50, 100, 200 of type 2 with density 1 and gloss 0 gives 0.95 * (200 - 100) = 95, and
    // mShare becomes 95 / 200 = 0.475. The floor of 10 keeps the share above 0 for a weak backing.
    float dref = float(0.95 * (float(domB) - r.blackGloss - r.matteDensity * float(std::max(backing[mO1], backing[mO2]))));
    if (dref <= 10)
        dref = 10;
    // A black backing has no share to give: the foreground then passes unchanged.
    mHasScale = domB > 0;
    mShare = mHasScale ? dref / float(domB) : 0.0f;
    mGloss = int(r.blackGloss);

    mRow.dominant = mDom;
    mRow.matteDensity = r.matteDensity;
    mRow.share = mShare;
    mRow.gloss = int16_t(mGloss);
    mRow.backingByByte[0] = float(r.backingBlue);
    mRow.backingByByte[1] = float(r.backingGreen);
    mRow.backingByByte[2] = float(r.backingRed);
    mRow.hasScale = mHasScale;
}

int BackingCorrection::Excess(const uint8_t* p) const
{
    const int dom = p[2 - mDom];
    const int o = std::max(p[2 - mO1], p[2 - mO2]);
    int e = dom - int16_t(int(mRecord.matteDensity * float(o))) - int16_t(mGloss);
    if (e <= 0)
        return 0;
    return std::min(e, int(mShare * float(dom)));
}

void BackingCorrection::ProcessRows(const CorrectionFrame& f, int32_t firstRow, int32_t rows) const
{
    if (KeyLanesInUse() >= 8)
        CorrectionRowsAvx2(mRow, f, firstRow, rows);
    else
        CorrectionRowsByBacking<Sse2KeyLanes>(mRow, f, firstRow, rows);
}

}  // namespace correction
}  // namespace keying
