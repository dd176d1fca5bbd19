/*
 * Fills, copies and limits the named fields of the control record, leaving the reserved bytes as
 * they are.
 */
#include "keying/grain/GrainRecord.h"

#include "keying/shell/FieldClamp.h"

namespace keying {
namespace grain {

// With these values blue dominates and the reference excess is 200 - 0 - 1 x max(50, 100) = 100,
// so Prepare gets a scale of 0.01.
void GrainSetDefaults(CntrlRecord& r)
{
    r.headerValue = 200.0f;
    r.matteDensity = 1.0f;
    r.blackGloss = 0;
    r.masterOffset = 0;
    r.redOffset = 0;
    r.greenOffset = 0;
    r.blueOffset = 0;
    r.backingRed = 50;
    r.backingGreen = 100;
    r.backingBlue = 200;
    r.backingType = 2;
}

// Copies field by field, so the target keeps its own reserved bytes; a new field has to be added
// here too.
void GrainCopyControlRecord(CntrlRecord& target, const CntrlRecord& source)
{
    target.headerValue = source.headerValue;
    target.matteDensity = source.matteDensity;
    target.blackGloss = source.blackGloss;
    target.masterOffset = source.masterOffset;
    target.redOffset = source.redOffset;
    target.greenOffset = source.greenOffset;
    target.blueOffset = source.blueOffset;
    target.backingRed = source.backingRed;
    target.backingGreen = source.backingGreen;
    target.backingBlue = source.backingBlue;
    target.backingType = source.backingType;
}

// Prepare adds the master offset to each colour offset, so these ranges keep a channel's tolerance
// within -50 to 150.
void GrainClampRecord(CntrlRecord& r)
{
    ClampField(r.matteDensity, 0, 2, 1.0f);
    ClampField(r.blackGloss, 0, 50, 0);
    ClampField(r.masterOffset, 0, 100, 0);
    ClampField(r.redOffset, -50, 50, 0);
    ClampField(r.greenOffset, -50, 50, 0);
    ClampField(r.blueOffset, -50, 50, 0);
    ClampField(r.backingRed, 0, 255);
    ClampField(r.backingGreen, 0, 255);
    ClampField(r.backingBlue, 0, 255);
    ClampField(r.backingType, 0, 2);
}

}  // namespace grain
}  // namespace keying
