/*
 * Sets, copies and limits the named fields of the backing correction's control record.
 */
#include "keying/correction/CorrectionRecord.h"

#include "keying/shell/FieldClamp.h"

namespace keying {
namespace correction {

// The type agrees with the colour: 200 is the largest value, so the backing is blue.
void CorrectionSetDefaults(CntrlRecord& r)
{
    r.headerValue = 200.0f;
    r.matteDensity = 1.0f;
    r.blackGloss = 0;
    r.backingRed = 50;
    r.backingGreen = 100;
    r.backingBlue = 200;
    r.backingType = 2;
}

// Field by field on purpose of the layout: the target keeps its own reserved bytes, which an
// assignment of the whole struct would overwrite.
void CorrectionCopyControlRecord(CntrlRecord& target, const CntrlRecord& source)
{
    target.headerValue = source.headerValue;
    target.matteDensity = source.matteDensity;
    target.blackGloss = source.blackGloss;
    target.backingRed = source.backingRed;
    target.backingGreen = source.backingGreen;
    target.backingBlue = source.backingBlue;
    target.backingType = source.backingType;
}

void CorrectionClampRecord(CntrlRecord& r)
{
    ClampField(r.matteDensity, 0, 2, 1.0f);
    ClampField(r.blackGloss, 0, 50, 0);
    ClampField(r.backingRed, 0, 255);
    ClampField(r.backingGreen, 0, 255);
    ClampField(r.backingBlue, 0, 255);
    ClampField(r.backingType, 0, 2);
}

}  // namespace correction
}  // namespace keying
