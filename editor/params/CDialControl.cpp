/*
 * Turns presses and drags on a round dial into an angle in degrees that can run past a full turn,
 * and draws the needle for it. ClickSelf and TrackMouseDown both enter through PressAt, which
 * stores the first angle, announces the start of tracking and then begins it. Moves send values
 * until the release announces the end. These handlers store the angle without asking for a redraw;
 * SetAngle does both, so a listener can answer each value by calling it.
 */
#include "editor/params/CDialControl.h"
#include "framework/LStream.h"
#include "port/Pictures.h"
#include "port/QuickDraw.h"
#include "port/XTrackable.h"
#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int16_t kPressInset = 4;
// The needle's pivot in the dial picture and its length.
constexpr int16_t kNeedleH = 18, kNeedleV = 19;
constexpr double kNeedleLength = 13.0;

// a moved by whole turns to lie in [low, low + 360].
int32_t IntoTurnFrom(int32_t a, int32_t low)
{
    // Both ends of the range are accepted, so a value already at low or low + 360 stays as it is.
    while (a > low + 360)
        a -= 360;
    while (a < low)
        a += 360;
    return a;
}

}  // namespace

CDialControl::CDialControl(LStream* stream) : LControl(stream)
{
    *stream >> mPictureID;
}

float CDialControl::PointToAngle(Point where) const
{
    Rect frame;
    CalcLocalFrameRect(frame);
    const double dx = where.h - (frame.left + frame.right) * 0.5;
    const double dy = where.v - (frame.top + frame.bottom) * 0.5;
    const int32_t a = int32_t(std::atan2(dy, dx) * 180.0 / kPi);

    // The pointer gives only a direction, so the turn is picked nearest the present angle. With
    // mAngle at 350 and the pointer at 10, rem is 350, lower is 10 and upper is 370; 370 is only
    // 20 away, so the dial passes the full turn instead of jumping back.
    const int32_t current = int32_t(mAngle);
    const int32_t turns = current / 360;
    const int32_t rem = current % 360;  // keeps the sign of the angle
    const int32_t lower = IntoTurnFrom(a, rem - 360);
    const int32_t upper = IntoTurnFrom(a, rem);
    const int32_t chosen = std::abs(rem - lower) < std::abs(rem - upper) ? lower : upper;
    // The whole turns set aside above come back before the limit applies, so the limit holds for
    // the total angle.
    const int32_t result = std::clamp(chosen + turns * 360, -int32_t(kMaxAngle), int32_t(kMaxAngle));
    return float(result);
}

void CDialControl::SetAngle(float degrees)
{
    mAngle = degrees;
    Refresh();
    // A drag elsewhere holds off paint messages; the needle has to follow now.
    if (XTrackable::IsAnyTracking())
        UpdatePort();
}

void CDialControl::ClickSelf(const SMouseDownEvent& event)
{
    PressAt(event.whereLocal);
}

Boolean CDialControl::TrackMouseDown(const EventRecord& event)
{
    return PressAt(LocalPointOf(event));
}

bool CDialControl::PressAt(Point where)
{
    Rect frame;
    CalcLocalFrameRect(frame);
    InsetRect(&frame, kPressInset, kPressInset);
    if (!PtInRectangle(where, &frame))
        return false;
    Rect whole;
    CalcLocalFrameRect(whole);
    // This is half the frame's size, not the press point, so a first move that reports the press
    // point again normally still sends a value.
    mLastPoint = Point{int16_t((whole.bottom - whole.top) / 2), int16_t((whole.right - whole.left) / 2)};
    // The angle is set before the broadcast, so a listener handed this dial finds the pressed
    // angle in it.
    mAngle = PointToAngle(where);
    mTracking = true;
    BroadcastMessage(msg_DialBeginTracking, this);
    BeginTracking(this);
    return true;
}

void CDialControl::TrackMouseMove(const EventRecord& event)
{
    if (!mTracking)
        return;
    const Point where = LocalPointOf(event);
    if (where.h == mLastPoint.h && where.v == mLastPoint.v)
        return;
    mLastPoint = where;
    mAngle = PointToAngle(where);
    // Listeners get a pointer to this local copy, valid only during the broadcast.
    float angle = mAngle;
    BroadcastMessage(mValueMessage, &angle);
}

void CDialControl::TrackMouseUp(const EventRecord&)
{
    mTracking = false;
    EndTracking();
    BroadcastMessage(msg_DialEndTracking, this);
}

void CDialControl::TrackCaptureLost()
{
    LControl::TrackCaptureLost();
    mTracking = false;
}

void CDialControl::DrawSelf()
{
    Rect frame;
    if (!CalcLocalFrameRect(frame))
        return;
    RGBColor savedFore;
    GetForeColor(&savedFore);
    PenState savedPen;
    GetPenState(&savedPen);
    PenNormal();
    {
        XPicture picture(mPictureID);
        if (picture.Get() != nullptr)
            DrawPicture(picture.Get(), &frame);
        else
            DrawFace(frame);
    }
    // The angle grows clockwise on the screen, as y grows downward.
    const double radians = mAngle * kPi / 180.0;
    const int16_t h = int16_t(frame.left + kNeedleH);
    const int16_t v = int16_t(frame.top + kNeedleV);
    const RGBColor white = {0xFFFF, 0xFFFF, 0xFFFF};
    SetForeColorRGB(&white);
    PenMoveTo(h, v);
    // At 90 degrees the cosine is 0 and the sine 1, so the needle points 13 pixels straight down.
    PenLineTo(int16_t(h + std::lround(std::cos(radians) * kNeedleLength)),
              int16_t(v + std::lround(std::sin(radians) * kNeedleLength)));
    SetPenState(&savedPen);
    SetForeColorRGB(&savedFore);
}

// Changes the fore colour without restoring it; DrawSelf saves and restores it around the call.
void CDialControl::DrawFace(const Rect& frame)
{
    // Without its picture the needle alone reads as a stray line: draw a knob for it to turn on.
    const RGBColor rim = {0x4444, 0x4444, 0x4444};
    const RGBColor face = {0x7777, 0x7777, 0x7777};
    const RGBColor light = {0xAAAA, 0xAAAA, 0xAAAA};
    Rect knob = frame;
    InsetRect(&knob, 1, 1);
    const int16_t round = int16_t(knob.right - knob.left);
    SetForeColorRGB(&rim);
    PaintRoundRectangle(&knob, round, round);
    InsetRect(&knob, 2, 2);
    SetForeColorRGB(&face);
    // The second inset takes 2 pixels off each side, so the corner diameter shrinks by 4 to keep
    // the shape round.
    PaintRoundRectangle(&knob, int16_t(round - 4), int16_t(round - 4));
    SetForeColorRGB(&light);
    FrameRoundRectangle(&knob, int16_t(round - 4), int16_t(round - 4));
    // Marks at the quarter turns, so the needle's angle can be read.
    const int16_t ch = int16_t(frame.left + kNeedleH), cv = int16_t(frame.top + kNeedleV);
    const int16_t outer = int16_t(knob.right - knob.left) / 2, inner = int16_t(outer - 3);
    for (int quarter = 0; quarter < 4; ++quarter) {
        const int16_t dh = quarter == 0 ? 1 : quarter == 2 ? -1 : 0;
        const int16_t dv = quarter == 1 ? 1 : quarter == 3 ? -1 : 0;
        PenMoveTo(int16_t(ch + dh * inner), int16_t(cv + dv * inner));
        PenLineTo(int16_t(ch + dh * outer), int16_t(cv + dv * outer));
    }
}
