/*
 * Draws the whole duration as a strip with the current frame, the visible part of the track table
 * and the player's progress, and lets the user drag the first two. DrawSelf stores the box of the
 * visible part in mViewBox, and TrackMouseDown tests the mouse against that box as last drawn. The
 * part hit is kept in mHitPart for TrackMouseMove, which sets the current frame or broadcasts a
 * scroll distance. The player reports through CacheProgressRange, FramePlayed and CacheProgressAt;
 * while started is set, the marker follows mShownFrame and cannot be dragged.
 */
#include "editor/timeline/CMiniTimelineControl.h"
#include "base/Host.h"
#include "editor/controls/TimelineCursors.h"
#include "editor/curves/CTickCounter.h"
#include "editor/timeline/CTrackViewPaneTable.h"
#include "editor/timeline/StColorPenSaver.h"
#include "port/LException.h"

namespace {

// Cuts a painted rectangle out of a region that is filled later, so the later fill leaves it
// alone. If the cut cannot be created the region stays as it was.
void TakeOut(HRGN region, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    HRGN cut = CreateRectRgn(left, top, right, bottom);
    if (cut != nullptr) {
        CombineRgn(region, region, cut, RGN_DIFF);
        DeleteObject(cut);
    }
}

void Paint(int32_t left, int32_t top, int32_t right, int32_t bottom, HRGN takeFrom = nullptr)
{
    // An empty or reversed rectangle paints nothing and cuts nothing, so callers can pass computed
    // edges unchecked.
    if (right <= left || bottom <= top)
        return;
    const Rect r = {int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
    PaintRectangle(&r);
    if (takeFrom != nullptr)
        TakeOut(takeFrom, left, top, right, bottom);
}

void Colour(uint16_t r, uint16_t g, uint16_t b)
{
    const RGBColor c = {r, g, b};
    SetForeColorRGB(&c);
}

}  // namespace

CMiniTimelineControl::CMiniTimelineControl(LStream* stream) : LControl(stream)
{
    // The player's progress goes to the strip.
    SetPlayerOption();
}

CMiniTimelineControl::~CMiniTimelineControl()
{
    // A strip destroyed in the middle of a drag gives up the tracking that ClickSelf started for
    // it.
    if (IsTracking())
        EndTracking();
}

void CMiniTimelineControl::SetTickCounter(CTickCounter* counter)
{
    mTickCounter = ThrowIfNil(counter);
}

void CMiniTimelineControl::SetTrackTable(CTrackViewPaneTable* table)
{
    mTrackTable = ThrowIfNil(table);
}

int32_t CMiniTimelineControl::Duration() const
{
    // The 1 keeps divisions by the duration valid before a tick counter is set.
    return mTickCounter != nullptr ? mTickCounter->GetDuration() : 1;
}

int32_t CMiniTimelineControl::CurrentFrame() const
{
    return mTickCounter != nullptr ? mTickCounter->GetHost()->GetCurrentFrame() : 0;
}

Rect CMiniTimelineControl::GetStripRect() const
{
    Rect s;
    CalcLocalFrameRect(s);
    if (mTickCounter != nullptr) {
        // The position of frame 0 serves as the margin on both sides: in a frame from 0 to 500
        // with frame 0 at 10, the strip runs from 10 to 490.
        const int16_t m = mTickCounter->FrameToPosition(0);
        s.right = int16_t(s.right - m);
        s.left = m;
    }
    InsetRect(&s, 0, 9);
    return s;
}

// Left of the strip gives frame 0 and right of it the duration itself. On a strip from 10 to 490
// with 100 frames, position 130 is 120 / 480 of the way, frame 25; position 133 gives 25.6 and
// rounds to 26.
uint32_t CMiniTimelineControl::PositionToStripFrame(int16_t h) const
{
    const Rect s = GetStripRect();
    const int32_t w = s.right - s.left;
    int32_t d = h - s.left;
    if (d < 0)
        d = 0;
    const float f = w > 0 ? float(d) / float(w) : 0.0f;
    const float x = f * float(Duration());
    uint32_t frame = uint32_t(x > 0.0f ? int32_t(x + 0.5f) : int32_t(x - 0.5f));
    if (frame > uint32_t(Duration()))
        frame = uint32_t(Duration());
    return frame;
}

int32_t CMiniTimelineControl::MarkerOffset(int32_t frame, int32_t width) const
{
    // On a strip 480 wide with 240 frames, frame 60 lies at 120. Frame 240 would lie at 480, just
    // past the end, and is moved back to 478.
    int32_t x = int32_t(float(width) * (float(frame) / float(Duration())));
    // Both marker columns stay on the strip.
    if (uint32_t(x) >= uint32_t(width))
        x = width - 2;
    return x;
}

void CMiniTimelineControl::DrawSelf()
{
    FocusDraw();
    StColorPenSaver saver;
    Rect f;
    CalcLocalFrameRect(f);
    // Starts as the full frame; each part drawn below is cut out of it, and what remains is erased
    // at the end.
    HRGN erase = CreateRectRgn(f.left, f.top, f.right, f.bottom);
    HRGN strip = nullptr;
    if (erase == nullptr)
        return;
    const Rect s = GetStripRect();
    const int32_t w = s.right - s.left;
    if (mTrackTable != nullptr) {
        SDimension32 image;
        mTrackTable->GetImageSize(image);
        SPoint32 scroll;
        mTrackTable->GetScrollPosition(scroll);
        Rect t;
        mTrackTable->CalcLocalFrameRect(t);
        const float iw = image.width > 0 ? float(image.width) : 1.0f;
        // The table's scroll position and width are scaled from image to strip. With an image 2000
        // wide, scrolled by 500 in a table 1000 wide, a strip from 10 to 490 gets a box from 130
        // to 370.
        const int32_t x1 = s.left + int32_t(float(w) * (float(scroll.h) / iw));
        int32_t x2 = s.left + int32_t(float(w) * (float(scroll.h + t.right - t.left) / iw));
        // A table wider than its image would carry the box past the strip.
        if (uint32_t(x2) > uint32_t(s.right))
            x2 = s.right;
        Colour(0xC51D, 0xC51D, 0xC51D);
        Paint(x1, f.top, x2, s.top - 2);
        Paint(x1, s.bottom + 2, x2, f.bottom);
        mViewBox = Rect{f.top, int16_t(x1), f.bottom, int16_t(x2)};
        TakeOut(erase, x1, f.top, x2, f.bottom);
    }
    strip = CreateRectRgn(s.left, s.top, s.right, s.bottom);
    if (strip != nullptr) {
        const int32_t duration = Duration();
        // Equal ends mean there is no progress to draw. The red line is painted first and cut out
        // of the strip region, so filling the strip does not cover it.
        if (mProgressFirst != mProgressLast) {
            const int32_t a = int32_t(float(w) * (float(mProgressFirst) / float(duration)));
            const int32_t b = int32_t(float(w) * (float(mProgressLast) / float(duration)));
            const int32_t mid = s.top + (s.bottom - s.top) / 2;
            Colour(0xFFFF, 0, 0);
            if (mProgressLast > mProgressFirst) {
                Paint(s.left + a, mid, s.left + b - 2, mid + 1, strip);
            } else {
                // Past the last frame and on from frame 0.
                Paint(s.left + a, mid, s.right - 2, mid + 1, strip);
                // A range ending one frame before its start goes all the way round, so the line is
                // drawn up to the start itself and no gap of one frame remains.
                if (mProgressLast == mProgressFirst - 1)
                    Paint(s.left, mid, s.left + a, mid + 1, strip);
                else
                    Paint(s.left, mid, s.left + b, mid + 1, strip);
            }
        }
        Colour(0x7332, 0x9C28, 0xB5C1);
        PaintRegion(strip);
        DeleteObject(strip);
    }
    auto line = [](int32_t h1, int32_t v1, int32_t h2, int32_t v2) {
        PenMoveTo(int16_t(h1), int16_t(v1));
        PenLineTo(int16_t(h2), int16_t(v2));
    };
    Colour(0x87AD, 0xA8F5, 0xBFFF);
    line(s.left, s.top - 1, s.right - 1, s.top - 1);
    Colour(0xA3D6, 0xBFFF, 0xCF5B);
    line(s.left, s.top - 2, s.right - 1, s.top - 2);
    Colour(0x6147, 0x851E, 0x9C28);
    line(s.left, s.bottom, s.right - 1, s.bottom);
    Colour(0x3FFF, 0x5709, 0x63D6);
    line(s.left, s.bottom + 1, s.right - 1, s.bottom + 1);
    TakeOut(erase, s.left, s.top - 2, s.right, s.bottom + 2);

    // Drawn after the strip and its edges because it crosses them from top to bottom.
    const int32_t x = MarkerOffset(started ? mShownFrame : CurrentFrame(), w);
    Colour(0xD709, 0x91EA, 0x91EA);
    line(s.left + x, f.top, s.left + x, f.bottom - 1);
    Colour(0x70A3, 0x70A3, 0x70A3);
    line(s.left + x + 1, f.top, s.left + x + 1, f.bottom - 1);
    TakeOut(erase, s.left + x, f.top, s.left + x + 2, f.bottom - 1);

    // What nothing covered; nothing is drawn twice, so the strip does not flicker.
    ApplyForeAndBackColors();
    EraseRegion(erase);
    DeleteObject(erase);
}

void CMiniTimelineControl::ClickSelf(const SMouseDownEvent& event)
{
    if (TrackMouseDown(event.macEvent))
        BeginTracking(this);
}

Boolean CMiniTimelineControl::TrackMouseDown(const EventRecord& event)
{
    // -1 stands for no hit, 0 for the marker and 3 for the visible box. The marker is tested
    // first, so it can be grabbed even where it lies over the box.
    mHitPart = -1;
    const Point p = LocalPointOf(event);
    const Rect& box = mViewBox;
    const Rect leftEdge = {box.top, int16_t(box.left - 2), box.bottom, int16_t(box.left + 2)};
    const Rect rightEdge = {box.top, int16_t(box.right - 2), box.bottom, int16_t(box.right + 2)};
    const Rect inside = {box.top, int16_t(box.left + 3), box.bottom, int16_t(box.right - 3)};
    const Rect s = GetStripRect();
    const int32_t x = int32_t(float(s.right - s.left) * (float(CurrentFrame()) / float(Duration())));
    const Rect marker = {box.top, int16_t(s.left + x - 2), box.bottom, int16_t(s.left + x + 3)};
    mLastPoint = p;
    // While the player plays the marker is not the user's.
    if (!started && PtInRectangle(p, &marker)) {
        mHitPart = 0;
    } else if (PtInRectangle(p, &leftEdge) || PtInRectangle(p, &rightEdge) || PtInRectangle(p, &inside)) {
        mHitPart = 3;
        SetTimelineCursor(2000);
    }
    return mHitPart >= 0;
}

void CMiniTimelineControl::TrackMouseMove(const EventRecord& event)
{
    const Point p = LocalPointOf(event);
    if (mHitPart == 0) {
        const uint32_t frame = PositionToStripFrame(p.h);
        if (mTickCounter == nullptr || int32_t(frame) == CurrentFrame())
            return;
        mTickCounter->SetCurrentFrame(int32_t(frame), true);
        // Listeners may send 'CTIp' back; the flag keeps ListenToMessage from refreshing on that
        // echo, and it is cleared on a throw too.
        mBroadcastingTime = true;
        try {
            BroadcastMessage('CTIp', nullptr);
        } catch (...) {
            mBroadcastingTime = false;
            throw;
        }
        mBroadcastingTime = false;
    } else if (mHitPart == 3 && mTrackTable != nullptr) {
        if (p.h == mLastPoint.h)
            return;
        if (mTickCounter == nullptr)
            throw LException('asrt');
        Rect f;
        CalcLocalFrameRect(f);
        const int32_t m = mTickCounter->FrameToPosition(0);
        // The usable width is the frame less both margins. With 500 usable and an image 2000 wide,
        // a drag of 12 scrolls the table by 48.
        const int32_t u = (f.right - m) - m;
        SDimension32 image;
        mTrackTable->GetImageSize(image);
        int32_t distance = int32_t(float(p.h - mLastPoint.h) * (float(image.width) / float(u > 0 ? u : 1)));
        BroadcastMessage('ScrH', &distance);
        // The next move is measured from here, since each broadcast carries only the distance
        // since the last one.
        mLastPoint = p;
    }
}

void CMiniTimelineControl::TrackMouseUp(const EventRecord&)
{
    EndTracking();
    FocusDraw();
    mLastPoint = Point{0, 0};
    SetArrowCursor();
}

void CMiniTimelineControl::ListenToMessage(MessageT message, void*)
{
    switch (message) {
    case 'CTIp':
        if (!mBroadcastingTime)
            Refresh();
        break;
    case 'tvwC':
    case 'resC':
        Refresh();
        break;
    default:
        break;
    }
}

void CMiniTimelineControl::FramePlayed(int32_t frame)
{
    // The frame is stored before the redraw, because DrawSelf takes the marker from it while
    // playing.
    mShownFrame = frame;
    Refresh();
    UpdatePort();
}

void CMiniTimelineControl::CacheProgressRange(int32_t first, int32_t last)
{
    mProgressFirst = uint32_t(first);
    mProgressLast = uint32_t(last);
    // A range with equal ends stops the playing state: the marker goes back to the host's current
    // frame and can be dragged again.
    started = first != last;
    mShownFrame = first;
    Refresh();
    UpdatePort();
}

void CMiniTimelineControl::CacheProgressAt(int32_t frame)
{
    mShownFrame = frame;
    // Draws at once instead of going through Refresh and UpdatePort; DrawSelf sets its own focus,
    // so it can be called directly.
    DrawSelf();
}
