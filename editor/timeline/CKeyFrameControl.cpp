#include "editor/timeline/CKeyFrameControl.h"
#include "base/Host.h"
#include "editor/curves/CTickCounter.h"
#include "editor/document/RenderTree.h"
#include "editor/timeline/CKeyFrameTrackView.h"
#include "editor/undo/KeyFrameActions.h"
#include "engine/KeyFrame.h"
#include "engine/KeyFrameList.h"
#include "framework/LCommander.h"
#include "port/LException.h"
#include "port/Pictures.h"
#include "port/QuestionBox.h"

namespace {

// Halves go away from zero.
int32_t NearestFrame(float frames)
{
    return frames > 0.0f ? int32_t(frames + 0.5f) : int32_t(frames - 0.5f);
}

}  // namespace

// The undoer may drop a posted move (a trimmed history, a failed post); the mark must then stop
// updating it, so the move tells when it goes.
class CKeyFrameControl::DragMoveAction : public CMoveKeyFrameAction {
public:
    DragMoveAction(const NodePath& path, KeyFrameShepherd* shepherd, float time, std::shared_ptr<bool> alive)
        : CMoveKeyFrameAction(path, shepherd, time, time, false, false, false, 0), mAlive(std::move(alive))
    {
        *mAlive = true;
    }
    ~DragMoveAction() override { *mAlive = false; }

private:
    std::shared_ptr<bool> mAlive;
};

CKeyFrameControl::CKeyFrameControl(CKeyFrameTrackView* view, CTickCounter* counter, const SPaneInfo& pane, int32_t index)
    : LControl(pane, 0, 0, 0, 0),
      mTickCounter(counter),
      mTrackView(view),
      mKeyFrameIndex(index),
      mActionAlive(std::make_shared<bool>(false))
{
    ThrowIfNil(counter);
}

CKeyFrameControl::~CKeyFrameControl()
{
    if (IsTracking())
        EndTracking();
    // A press whose action was never posted still owns it.
    if (!mActionPosted)
        delete mMoveAction;
}

float CKeyFrameControl::GetKeyFrameTime() const
{
    KeyFrameList* list = mTrackView->GetRenderTree()->GetShepherd().KeyFrameListForPath(mTrackView->GetNodePath());
    KeyFrame* key = list != nullptr ? list->GetKeyFrame(mKeyFrameIndex) : nullptr;
    return key != nullptr ? key->GetTime() : 0.0f;
}

bool CKeyFrameControl::IsKeyFrameSelected() const
{
    return mTrackView->GetRenderTree()->GetShepherd().IsKeyFrameSelected(mTrackView->GetNodePath(), GetKeyFrameTime());
}

void CKeyFrameControl::PlaceAtKeyFrame()
{
    const int16_t x = mTickCounter->FractionToPosition(GetKeyFrameTime());
    Rect r;
    CalcLocalFrameRect(r);
    // The row's image is not scrolled, so its frame and image places are the same.
    SPoint32 superFrame = {0, 0}, superImage = {0, 0};
    if (mSuperView != nullptr) {
        mSuperView->GetFrameLocation(superFrame);
        mSuperView->GetImageLocation(superImage);
    }
    const int32_t h = x + (r.left - r.right) / 2;
    PlaceInSuperImageAt(h + superFrame.h - superImage.h, 2 + superFrame.v - superImage.v, false);
}

void CKeyFrameControl::DrawSelf()
{
    PlaceAtKeyFrame();
    FocusDraw();
    Rect r;
    CalcLocalFrameRect(r);
    const OSErr result = PlotIconID(&r, 5, 0, IsKeyFrameSelected() ? 1004 : 1002);
    if (result != 0)
        throw LException(result);
}

void CKeyFrameControl::ClickSelf(const SMouseDownEvent& event)
{
    if (TrackMouseDown(event.macEvent))
        BeginTracking(this);
}

Boolean CKeyFrameControl::TrackMouseDown(const EventRecord& event)
{
    mPressed = true;
    mLastPoint = LocalPointOf(event);
    const bool extend = IsKeyDown(VK_CONTROL) || IsKeyDown(VK_SHIFT);
    RenderTree* document = mTrackView->GetRenderTree();
    KeyFrameShepherd& shepherd = document->GetShepherd();
    const NodePath& path = mTrackView->GetNodePath();
    const float time = GetKeyFrameTime();
    shepherd.SelectKeyFrame(path, time, extend);
    // To the keyframe's own frame: truncating the product could land one frame early.
    if (mTickCounter->GetHost()->GetUserPrefs().snapToKeyFrames != 0)
        mTickCounter->SetCurrentFrame(NearestFrame(time * float(mTickCounter->GetDuration())), true);
    if (!mActionPosted)
        delete mMoveAction;
    // The new time starts at the pressed one, so that a move never updated moves nothing.
    mMoveAction = new DragMoveAction(path, &shepherd, time, mActionAlive);
    mActionPosted = false;
    Refresh();
    return true;
}

void CKeyFrameControl::TrackMouseMove(const EventRecord& event)
{
    if (!mPressed)
        return;
    const Point p = LocalPointOf(event);
    if (p.h == mLastPoint.h && p.v == mLastPoint.v)
        return;
    if (!mActionPosted && mMoveAction != nullptr) {
        // Posted before anything moves; carried out now it changes nothing.
        mActionPosted = true;
        LCommander::PostAnAction(mMoveAction);
    }
    mLastPoint = p;
    Rect frame;
    if (!CalcLocalFrameRect(frame))
        return;
    const float t = mTickCounter->PositionToFraction(p.h < 0 ? 0 : p.h);
    const bool rescale = IsKeyDown(VK_CONTROL);
    const bool both = IsKeyDown(VK_MENU);
    KeyFrameList* list = mTrackView->GetKeyFrameList();
    if (list == nullptr || list->FindKeyFrameAtTime(t, 1) != 0 || t == GetKeyFrameTime())
        return;
    RenderTree* document = mTrackView->GetRenderTree();
    document->GetShepherd().MoveSelectedKeyFrames(mTrackView->GetNodePath(), t, rescale, both);
    mLastRescale = rescale;
    mLastBoth = both;
    if (mMoveAction != nullptr && *mActionAlive)
        mMoveAction->UpdateMove(t, rescale, both);
    if (mTickCounter->GetHost()->GetUserPrefs().snapToKeyFrames != 0)
        mTickCounter->SetCurrentFrame(NearestFrame(t * float(mTickCounter->GetDuration())), true);
    BroadcastMessage('KFdg', this);
}

void CKeyFrameControl::Release()
{
    mPressed = false;
    if (mMoveAction != nullptr) {
        if (mActionPosted) {
            // From now on Redo moves the keyframes again, to where the drag left them.
            if (*mActionAlive)
                mMoveAction->FinishDrag(mMoveAction->GetNewTime(), mLastRescale, mLastBoth);
        } else {
            delete mMoveAction;  // a plain click leaves no undo step
        }
    }
    mMoveAction = nullptr;
    mActionPosted = false;
}

void CKeyFrameControl::TrackMouseUp(const EventRecord&)
{
    Release();
    EndTracking();
    FocusDraw();
    Refresh();
}

void CKeyFrameControl::TrackCaptureLost()
{
    Release();
}
