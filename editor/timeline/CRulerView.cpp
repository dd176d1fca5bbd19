/*
 * Draws the time ruler and passes changes of the current time between the user and the rest of the
 * editor. SetTickCounter must come first: it supplies the scale and the host and creates the
 * thumb, and until then the ruler draws without ticks. A click sets the time and broadcasts
 * 'CTIp', while a dragged thumb reports 'CTdg', which may ask for scrolling before 'CTIp' goes
 * out. LayOutTicks decides what is shown and DrawSelf paints it, both taking their label text from
 * GetLabelText.
 */
#include "editor/timeline/CRulerView.h"
#include "base/EditorHost.h"
#include "editor/controls/TimeCodeValue.h"
#include "editor/curves/CTickCounter.h"
#include "editor/timeline/CCTIThumbControl.h"
#include "editor/timeline/PortInvalidation.h"
#include "editor/timeline/StColorPenSaver.h"
#include "framework/UTextTraits.h"
#include "port/LException.h"
#include <cstdio>
#include <cstring>

namespace {

const int16_t kLabelTraits = 130;
const int16_t kTimeViewItem = 13;

}  // namespace

CRulerView::CRulerView(LStream* stream) : LView(stream) {}

CRulerView::~CRulerView()
{
    if (mHost != nullptr)
        mHost->GetUserPrefs().RemoveListener(this);
}

// Can be called again: the ruler leaves the old host's preferences before joining the new one's,
// and the old thumb is replaced. Both arguments are checked before anything changes, so a nil one
// leaves the earlier setup intact.
void CRulerView::SetTickCounter(CTickCounter* counter, EditorHost* host)
{
    ThrowIfNil(counter);
    ThrowIfNil(host);
    mTickCounter = counter;
    if (mHost != nullptr)
        mHost->GetUserPrefs().RemoveListener(this);
    mHost = host;
    mHost->GetUserPrefs().AddListener(this);
    mBroadcastingTime = false;
    delete mThumb;
    SPaneInfo pane;
    pane.paneID = 1000;
    pane.width = 15;
    pane.height = 16;
    pane.visible = true;
    pane.enabled = true;
    pane.bindings[binding_Top] = 1;
    pane.left = 50;
    pane.top = -1;
    pane.superView = this;
    mThumb = new CCTIThumbControl(counter, pane);
    mThumb->PutInside(this, true);
    mThumb->MoveToFrame(0);
    mThumb->AddListener(this);
}

// View 1 shows the plain frame number, view 2 counts from the host's start time code, and other
// views count from zero. The result is a Pascal string, with its length in byte 0.
void CRulerView::GetLabelText(int32_t frame, Str255 out) const
{
    const int16_t view = mHost->GetUserPrefs().viewTime;
    if (view == 1) {
        char digits[16];
        const int n = std::snprintf(digits, sizeof digits, "%d", int(frame));
        out[0] = uint8_t(n);
        std::memcpy(out + 1, digits, size_t(n));
        return;
    }
    const int32_t frames = view == 2 ? frame + mHost->GetStartTimeCode() : frame;
    const StringPtr text = TimeCodeValue(frames).GetText(mHost->GetTimeCodeFormat());
    // Only what follows the second-to-last ':' (minutes or seconds on); a text with fewer than
    // two stays whole.
    int32_t start = 1;
    int32_t colons = 0;
    // Scans from the right: in "0:00:05:12" the second colon met is at position 5, so start
    // becomes 6 and "05:12" remains.
    for (int32_t i = text[0]; i >= 1; --i) {
        if (text[i] == ':' && ++colons == 2) {
            start = i + 1;
            break;
        }
    }
    const int32_t length = text[0] - start + 1;
    out[0] = uint8_t(length);
    std::memcpy(out + 1, text + start, size_t(length));
}

void CRulerView::LayOutTicks(std::vector<Tick>& ticks) const
{
    ticks.clear();
    if (mTickCounter == nullptr)
        return;
    SDimension32 image;
    GetImageSize(image);
    Rect frame;
    CalcLocalFrameRect(frame);
    const int32_t b = frame.bottom;
    // About one tick per 6 pixels: a long effect shown small costs no more ticks than pixels.
    const float q = 6.0f / mTickCounter->GetPixelsPerFrame();
    // At half a pixel per frame q is 12, so ticks fall on frames 0, 12, 24 and so on. Labels need
    // a multiple of 5 as well, which leaves 0, 60, 120 as candidates. At 4 pixels per frame q is
    // 1.5 and every frame gets a tick.
    const int32_t step = q <= 1.0f ? 1 : int32_t(q);
    // Starts 20 pixels before frame 0, so that frame's label passes the spacing test below.
    int32_t lastLabelRight = mTickCounter->FrameToPosition(0) - 20;
    const int32_t count = mHost->GetFrameCount();
    for (int32_t f = 0; f <= count; f += step) {
        Tick tick = {f, mTickCounter->FrameToPosition(uint32_t(f)), b - 3, false};
        if (f % 5 == 0) {
            tick.top = b - 6;
            Str255 label;
            GetLabelText(f, label);
            // A label must end before the image does and start at least 20 pixels after the
            // previous one: if that ended at 130, the next may start at 150.
            const int32_t w = StringWidth(label);
            // Labels that do not fit are skipped, never shortened.
            if (tick.x + w < image.width && tick.x >= lastLabelRight + 20) {
                tick.labelled = true;
                lastLabelRight = tick.x + w;
            }
        }
        // Comes after the multiple-of-5 case because it overrides the height set there; every
        // multiple of 15 is also one of 5.
        if (f % 15 == 0)
            tick.top = b - 11;
        ticks.push_back(tick);
    }
}

void CRulerView::DrawSelf()
{
    FocusDraw();
    StColorPenSaver saver;
    Rect frame;
    CalcLocalFrameRect(frame);
    ApplyForeAndBackColors();
    EraseRectangle(&frame);
    const int16_t l = frame.left, r = frame.right, t = frame.top, b = frame.bottom;
    auto line = [](int32_t h1, int32_t v1, int32_t h2, int32_t v2) {
        PenMoveTo(int16_t(h1), int16_t(v1));
        PenLineTo(int16_t(h2), int16_t(v2));
    };
    const RGBColor white = {65535, 65535, 65535}, shadow = {43908, 43908, 43908};
    line(l, t + 4, r, t + 4);
    line(l, t + 7, r, t + 7);
    SetForeColorRGB(&white);
    line(l, t + 5, r, t + 5);
    SetForeColorRGB(&shadow);
    line(l, t + 6, r, t + 6);

    if (mTickCounter != nullptr) {
        // Must precede LayOutTicks: the labels have to be measured in the same font they are drawn
        // in, or the spacing would be wrong.
        UTextTraits::SetPortTextTraits(kLabelTraits);
        std::vector<Tick> ticks;
        LayOutTicks(ticks);
        for (const Tick& tick : ticks) {
            ApplyForeAndBackColors();
            if (tick.labelled) {
                Str255 label;
                GetLabelText(tick.frame, label);
                PenMoveTo(int16_t(tick.x - 2), 18);
                DrawPascalString(label);
            }
            line(tick.x, tick.top, tick.x, b - 2);
        }
    }
    ApplyForeAndBackColors();
    line(l, b - 1, r, b - 1);
    // Drawn last so the line lies over ticks and labels. It is two pixels wide, white at the
    // frame's position and dark to its right, and starts 5 pixels above the thumb's bottom edge so
    // that the two join.
    if (mTickCounter != nullptr && mThumb != nullptr) {
        const int32_t c = mTickCounter->FrameToPosition(uint32_t(mHost->GetCurrentFrame()));
        Rect thumb;
        mThumb->CalcLocalFrameRect(thumb);
        const RGBColor dark = {10485, 8519, 10485};
        SetForeColorRGB(&dark);
        line(c + 1, thumb.bottom - 5, c + 1, b);
        SetForeColorRGB(&white);
        line(c, thumb.bottom - 5, c, b);
    }
}

// Works in image coordinates, so a click in a scrolled ruler finds the right frame. The new time
// is set before the broadcast, so listeners that ask for it get the new one.
void CRulerView::ClickSelf(const SMouseDownEvent& event)
{
    SPoint32 image;
    LocalToImagePoint(event.whereLocal, image);
    if (mTickCounter != nullptr) {
        const int32_t frame = mTickCounter->PositionToFrame(image.h);
        mThumb->MoveToFrame(frame);
        mTickCounter->SetCurrentFrame(frame, true);
    }
    // Not guarded: the window's echo also reaches the ruler.
    BroadcastMessage('CTIp', nullptr);
    Refresh();
}

void CRulerView::ListenToMessage(MessageT message, void* parameter)
{
    switch (message) {
    case 'CTdg': {
        auto* thumb = static_cast<CCTIThumbControl*>(ThrowIfNil(parameter));
        SPoint32 location;
        thumb->GetFrameLocation(location);
        SDimension16 size;
        thumb->GetFrameSize(size);
        Rect revealed;
        CalcRevealedRect(revealed);
        const int16_t left = int16_t(location.h), right = int16_t(location.h + size.width);
        // Scrolls just far enough to bring the thumb back into view: with a revealed right edge of
        // 400 and a thumb ending at 410, delta is 10. Past the left edge it is negative.
        int32_t delta = 0;
        if (right > revealed.right)
            delta = right - revealed.right;
        else if (left < revealed.left)
            delta = left - revealed.left;
        if (delta != 0)
            BroadcastMessage('ScrH', &delta);
        // While this is set, a 'CTIp' that comes back to the ruler is ignored, so the echo does
        // not move the thumb being dragged. It is cleared on an exception too; otherwise later
        // time changes would be ignored.
        mBroadcastingTime = true;
        try {
            BroadcastMessage('CTIp', nullptr);
        } catch (...) {
            mBroadcastingTime = false;
            throw;
        }
        mBroadcastingTime = false;
        Rect port;
        CalcPortFrameRect(port);
        SPoint32 scroll;
        GetScrollPosition(scroll);
        // Finds where the time line stood before the drag step. The scroll position is read after
        // the 'ScrH' broadcast, so a scroll made in answer to it is counted. The 4-pixel strip
        // covers the two-pixel line.
        const int32_t old = port.left - scroll.h + mTickCounter->FrameToPosition(uint32_t(mTickCounter->GetPreviousFrame()));
        InvalPortRect(this, Rect{port.top, int16_t(old), port.bottom, int16_t(old + 4)});
        break;
    }
    // The parameter must point to the new width. The thumb keeps its frame, but that frame has a
    // new position on the changed scale.
    case 'tvwC': {
        const uint16_t width = *static_cast<const uint16_t*>(parameter);
        ResizeImageTo(width, mFrameSize.height, true);
        if (mThumb != nullptr)
            mThumb->MoveToFrame(mThumb->GetCurrentFrame());
        Refresh();
        break;
    }
    case 'CTIp':
        if (mBroadcastingTime || mTickCounter == nullptr)
            break;
        mThumb->MoveToFrame(mHost->GetCurrentFrame());
        Refresh();
        break;
    case UserPrefs::ChangedMessage:
        // Only the time view changes what the ruler shows.
        if (parameter != nullptr && *static_cast<const int32_t*>(parameter) == kTimeViewItem)
            Refresh();
        break;
    default:
        break;
    }
}
