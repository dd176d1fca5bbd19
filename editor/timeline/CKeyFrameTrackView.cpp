/*
 * Shows the keyframes of one node as a bar with a mark on it for each keyframe, and keeps both in
 * step with the document. FinishCreateSelf builds the marks and then subscribes to the shepherd;
 * from there ListenToMessage decides whether a change calls for new marks, moved marks or only a
 * redraw. A dragged mark reports to this view, which scrolls it into sight and passes the news on.
 * While it does so mHandlingDrag is set, and the changes handled here that come back in that time
 * are ignored.
 */
#include "editor/timeline/CKeyFrameTrackView.h"
#include "editor/curves/CTickCounter.h"
#include "editor/document/DocumentMessages.h"
#include "editor/document/ParamTree.h"
#include "editor/document/RenderTree.h"
#include "editor/timeline/CKeyFrameControl.h"
#include "editor/timeline/StColorPenSaver.h"
#include "engine/KeyFrameList.h"
#include "port/LException.h"

// The parameter code stays 0 when the path does not lead to a ParamNode. The keyframe list may be
// null, which HasSelectedKeyFrames and HasKeyFrameAtTime both answer with false.
CKeyFrameTrackView::CKeyFrameTrackView(CTickCounter* counter, const NodePath& path, RenderTree* document)
    : CBaseTrackView(counter, path, document)
{
    mBarHeight = 12;
    if (auto* param = dynamic_cast<ParamNode*>(document->FindNodeByPath(path)))
        mParamID = param->GetCode();
    mKeyFrameList = document->GetShepherd().KeyFrameListForPath(path);
}

CKeyFrameTrackView::~CKeyFrameTrackView()
{
    DeleteKeyFrameControls();
}

// BuildKeyFrameControls is virtual, so it is called here and not in the constructor, where a
// subclass's override would not be reached.
void CKeyFrameTrackView::FinishCreateSelf()
{
    BuildKeyFrameControls();
    mRenderTree->GetShepherd().AddListener(this);
}

void CKeyFrameTrackView::DeleteKeyFrameControls()
{
    // The member is emptied before the first delete, so anything that looks at mKeyFrameControls
    // while a mark is being destroyed finds no dangling pointers.
    std::vector<CKeyFrameControl*> marks;
    marks.swap(mKeyFrameControls);
    for (CKeyFrameControl* mark : marks)
        delete mark;
}

// The index counts from 1, as the loop in BuildKeyFrameControls does. The left and top given here
// are only a start, since PlaceAtKeyFrame runs before the mark is returned.
CKeyFrameControl* CKeyFrameTrackView::AddKeyFrameControl(int32_t index)
{
    SPaneInfo pane;
    pane.paneID = 1000;
    pane.width = 16;
    pane.height = 16;
    pane.visible = true;
    pane.enabled = true;
    pane.bindings[binding_Top] = 1;
    pane.left = 50;
    pane.top = 5;
    pane.userCon = 0;
    pane.superView = this;
    auto* mark = new CKeyFrameControl(this, mTickCounter, pane, index);
    mark->PutInside(this, true);
    mark->PlaceAtKeyFrame();
    // Through this subscription a mark's 'KFdg' arrives in ListenToMessage, which takes the
    // parameter to be the mark itself.
    mark->AddListener(this);
    mKeyFrameControls.push_back(mark);
    return mark;
}

void CKeyFrameTrackView::BuildKeyFrameControls()
{
    // Old marks go first, or each rebuild would add a second set. With three keyframes the marks
    // get indices 1, 2 and 3 and lie at 0, 1 and 2 in the vector.
    DeleteKeyFrameControls();
    const int32_t count = mRenderTree->GetShepherd().CountKeyFrames(mNodePath);
    for (int32_t i = 1; i <= count; ++i)
        AddKeyFrameControl(i);
}

bool CKeyFrameTrackView::HasSelectedKeyFrames()
{
    return mKeyFrameList != nullptr && mKeyFrameList->HasSelection() != 0;
}

bool CKeyFrameTrackView::HasKeyFrameAtTime(float time)
{
    return mKeyFrameList != nullptr && mKeyFrameList->FindKeyFrameAtTime(time, 1) != 0;
}

uint8_t CKeyFrameTrackView::FindHitPart(Point portPoint)
{
    LPane* hit = FindSubPaneHitBy(portPoint.h, portPoint.v);
    // The cast also gives null when no pane was hit, so empty bar and panes of other kinds both
    // count as a click on the row.
    if (dynamic_cast<CKeyFrameControl*>(hit) == nullptr)
        return hitPart_Select;
    return IsSelected() ? hitPart_Subpane : hitPart_SelectThenPass;
}

void CKeyFrameTrackView::ClickSelf(const SMouseDownEvent& event)
{
    CBaseCellView::ClickSelf(event);
    // A click on the bar drops the keyframe selection of this node only; the broadcast then tells
    // this view's listeners.
    mRenderTree->GetShepherd().DeselectKeyFrames(mNodePath);
    BroadcastMessage(msg_KeyFrameSelectionChanged, nullptr);
    Refresh();
}

void CKeyFrameTrackView::DrawSelf()
{
    DrawBar(mRenderTree->IsNodeSelected(mNodePath));
}

void CKeyFrameTrackView::DrawBar(bool selected)
{
    FocusDraw();
    Rect frame;
    CalcLocalFrameRect(frame);
    StColorPenSaver saver;
    ApplyForeAndBackColors();

    const Rect band = BarBand(frame);
    PaintAroundBand(frame, band);

    // Without a tick counter the whole width is drawn as body. Otherwise, if the first and last
    // keyframe fall at 100 and 300 in a bar from 0 to 400, the body is 100 to 300 and the outer
    // parts are 0 to 100 and 300 to 400.
    int16_t x1 = 0, x2 = frame.right;
    if (mTickCounter != nullptr) {
        // An empty list answers 1 and 0, so the range is empty and the bar all outer.
        KeyFrameList* list = mRenderTree->GetShepherd().KeyFrameListForPath(mNodePath);
        const float first = list != nullptr ? list->GetFirstTime() : 1.0f;
        const float last = list != nullptr ? list->GetLastTime() : 0.0f;
        x1 = mTickCounter->FractionToPosition(first);
        x2 = mTickCounter->FractionToPosition(last);
    }
    const RGBColor& body = selected ? mColors.selectedBar : mColors.bar;
    const RGBColor& light = selected ? mColors.selectedBarLight : mColors.barLight;
    const RGBColor& dark = selected ? mColors.selectedBarDark : mColors.barDark;
    SetForeColorRGB(&body);
    PaintNonEmpty(x1, band.top, x2, band.bottom);
    SetForeColorRGB(&mColors.outerBar);
    PaintNonEmpty(band.left, band.top, x1, band.bottom);
    PaintNonEmpty(x2, band.top, band.right, band.bottom);

    auto line = [](int16_t v, int16_t from, int16_t to) {
        PenMoveTo(from, v);
        PenLineTo(to, v);
    };
    // Each edge is first drawn across the full width in the body's shade, then the outer parts are
    // drawn over it. With an empty range x1 lies right of x2, so the two outer lines overlap and
    // cover it all.
    SetForeColorRGB(&light);
    line(band.top, band.left, band.right);
    SetForeColorRGB(&mColors.outerBarLight);
    line(band.top, band.left, x1);
    line(band.top, x2, band.right);
    SetForeColorRGB(&dark);
    line(band.bottom, band.left, band.right);
    SetForeColorRGB(&mColors.outerBarDark);
    line(band.bottom, band.left, x1);
    line(band.bottom, x2, band.right);
}

void CKeyFrameTrackView::ListenToMessage(MessageT message, void* parameter)
{
    if (message == 'KFdg') {
        auto* mark = static_cast<CKeyFrameControl*>(ThrowIfNil(parameter));
        SPoint32 location;
        mark->GetFrameLocation(location);
        SDimension16 size;
        mark->GetFrameSize(size);
        Rect revealed;
        CalcRevealedRect(revealed);
        // Set before the broadcasts and cleared on both ways out; left set, it would make the view
        // ignore later document changes.
        mHandlingDrag = true;
        // Compared as the 16-bit coordinates they are.
        const int16_t left = int16_t(location.h);
        const int16_t right = int16_t(location.h + size.width);
        // With 100 to 500 revealed, a mark from 490 to 506 gives 6 and one starting at 90 gives
        // -10. A mark fully in sight gives 0 and no scroll.
        int32_t distance = 0;
        if (right > revealed.right)
            distance = right - revealed.right;
        else if (left < revealed.left)
            distance = left - revealed.left;
        try {
            // Listeners get a pointer to a local variable, so they must read the distance during
            // the broadcast.
            if (distance != 0)
                BroadcastMessage('ScrH', &distance);
            Refresh();
            BroadcastMessage('KFdg', nullptr);
        } catch (...) {
            mHandlingDrag = false;
            throw;
        }
        mHandlingDrag = false;
        return;
    }
    switch (message) {
    case msg_KeyFrameSelectionChanged:
    case msg_NodeSelectionChanged:
        // Echoes of the drag's own broadcasts must not rebuild, re-place or redraw the marks.
        if (!mHandlingDrag)
            Refresh();
        break;
    case msg_KeyFrameCreated:
    case msg_KeyFramesDeleted:
    case msg_ValueChanged:
    case msg_KeyFramesReset:
    case msg_KeyFramesRestored:
    case msg_InterpolationChanged:
    case msg_LockChanged:
    case msg_StructureChanged:
    case msg_DurationChanged:
        // A rebuild deletes every mark, and during a drag that would include the one whose message
        // is still being handled.
        if (!mHandlingDrag) {
            BuildKeyFrameControls();
            Refresh();
        }
        break;
    case msg_KeyFramesMoved:
        if (mHandlingDrag)
            break;
        for (CKeyFrameControl* mark : mKeyFrameControls)
            mark->PlaceAtKeyFrame();
        Refresh();
        break;
    case 'tvwC': {
        if (mHandlingDrag)
            break;
        // The parameter must point to an unsigned 16-bit width; it is read without a null check.
        const uint16_t width = *static_cast<const uint16_t*>(parameter);
        ResizeFrameTo(int16_t(width), mFrameSize.height, true);
        for (CKeyFrameControl* mark : mKeyFrameControls)
            mark->PlaceAtKeyFrame();
        break;
    }
    default:
        // Only messages not handled above reach the base class.
        CBaseTrackView::ListenToMessage(message, parameter);
        break;
    }
}
