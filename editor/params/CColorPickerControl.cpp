/*
 * Samples screen colours for a picker button until the mouse is released. A click released inside
 * the button hands it to the shared tracker, which sends each sampled colour back through SetColor
 * and the end through EndPicking.
 */
#include "editor/params/CColorPickerControl.h"
#include "editor/controls/TimelineCursors.h"
#include "port/QuickDraw.h"

void CColorPickerControl::SetColor(uint32_t argb)
{
    mColor = argb;
    BroadcastMessage(msg_Picked, nullptr);
}

void CColorPickerControl::EndPicking()
{
    BroadcastMessage(msg_PickingEnded, nullptr);
}

void CColorPickerControl::TrackMouseUp(const EventRecord& event)
{
    CBroadcastBevelButton::TrackMouseUp(event);
    const Point where = LocalPointOf(event);
    Rect frame;
    if (CalcLocalFrameRect(frame) && PtInRectangle(where, &frame))
        EyeDropTracker::Shared().BeginTracking(this);
}

EyeDropTracker& EyeDropTracker::Shared()
{
    static EyeDropTracker tracker;
    return tracker;
}

void EyeDropTracker::BeginTracking(CColorPickerControl* owner)
{
    mOwner = owner;
    // No sampled position is expected at this point, so the first move after the click is not
    // skipped as a repeat.
    mLastPoint = Point{-32768, -32768};
    XTrackable::BeginTracking(owner);
}

void EyeDropTracker::TrackMouseMove(const EventRecord& event)
{
    const Point where = {int16_t(event.pt.y), int16_t(event.pt.x)};
    if (mOwner == nullptr || !IsTracking() || (where.h == mLastPoint.h && where.v == mLastPoint.v))
        return;
    RGBColor colour = {0, 0, 0};
    GetScreenPixelColor(where.h, where.v, &colour);
    // Each channel has 16 bits and the colour keeps the high byte: 0x9C28 becomes 0x9C. Alpha is
    // set to opaque.
    mOwner->SetColor(0xFF000000u | (uint32_t(colour.red >> 8) << 16) | (uint32_t(colour.green >> 8) << 8) |
                     uint32_t(colour.blue >> 8));
    mLastPoint = where;
}

void EyeDropTracker::TrackMouseUp(const EventRecord&)
{
    // The owner is cleared before the broadcast, so a listener that looks at the tracker finds the
    // picking already over.
    CColorPickerControl* owner = mOwner;
    mOwner = nullptr;
    if (owner != nullptr)
        owner->EndPicking();
    EndTracking();
}

Boolean EyeDropTracker::TrackSetCursor(const EventRecord&)
{
    SetTimelineCursor(1132);
    return true;
}

void EyeDropTracker::TrackOwnerGoing(XTrackOwner* pane)
{
    if (pane != nullptr && pane == GetTrackOwner())
        mOwner = nullptr;
    XTrackable::TrackOwnerGoing(pane);
}
