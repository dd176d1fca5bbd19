/*
 * Gives a control the behaviour it has when no special look is chosen: one hot spot covering the
 * frame, with mouse tracking handed back to the control pane. Initialisation from a stream ends in
 * initialisation from values, which records the pane that the other methods reach through.
 */
#include "framework/LControlImp.h"
#include "framework/LControlPane.h"
#include "framework/LStream.h"

void LControlImp::Init(LControlPane* controlPane, LStream* stream)
{
    const int16_t controlKind = stream->ReadInt16();
    const int16_t textTraitsId = stream->ReadInt16();
    Str255 title;
    stream->ReadPString(title);
    // A virtual call, so a subclass that overrides only the initialisation from values also gets
    // the stream's data.
    Init(controlPane, controlKind, title, textTraitsId, 0);
}

void LControlImp::Init(LControlPane* controlPane, int16_t, ConstStr255Param, int16_t, int32_t)
{
    mControlPane = controlPane;
}

int16_t LControlImp::FindHotSpot(Point) const
{
    return 1;
}

bool LControlImp::PointInHotSpot(Point where, int16_t) const
{
    if (mControlPane == nullptr)
        return false;
    Rect frame;
    mControlPane->CalcLocalFrameRect(frame);
    // Right and bottom are exclusive: with left 10 and right 30, h from 10 to 29 is inside.
    return where.h >= frame.left && where.h < frame.right && where.v >= frame.top && where.v < frame.bottom;
}

bool LControlImp::TrackHotSpot(int16_t hotSpot, Point where, int16_t)
{
    if (mControlPane != nullptr)
        mControlPane->BeginHotSpotTracking(hotSpot, where);
    return false;
}

void LControlImp::HotSpotAction(int16_t, bool currInside, bool prevInside)
{
    // Acts only on a crossing, so moves that stay on one side do not set the state again.
    if (currInside != prevInside)
        SetPushedState(currInside);
}

StringPtr LControlImp::GetDescriptor(Str255 descriptor) const
{
    descriptor[0] = 0;
    return descriptor;
}

void LControlImp::Refresh() const
{
    if (mControlPane != nullptr)
        mControlPane->Refresh();
}

void LControlImp::DrawNow()
{
    if (mControlPane != nullptr && mControlPane->FocusExposed())
        DrawSelf();
}

bool LControlImp::IsActiveAndEnabled() const
{
    return mControlPane != nullptr && mControlPane->IsActive() && mControlPane->IsEnabled();
}
