/*
 * Narrows a keyframe row to a single parameter: the list is shared with the other parameters, so
 * each method filters it through KeyFrameHasParam.
 */
#include "editor/timeline/CParamTrackView.h"
#include "engine/KeyFrame.h"
#include "engine/KeyFrameList.h"

CParamTrackView::CParamTrackView(CTickCounter* counter, const NodePath& path, RenderTree* document)
    : CKeyFrameTrackView(counter, path, document)
{
    mBarHeight = 8;
    const float bar[3] = {0.57f, 0.61f, 0.77f};
    const float light[3] = {0.77f, 0.80f, 0.90f};
    const float dark[3] = {0.32f, 0.38f, 0.54f};
    SetBarColors(bar, light, dark);
}

// Old marks go first, so a rebuild cannot double them, and a missing list leaves the row empty.
// Marks carry the key's 1-based index in the whole list: with the parameter in keys 1 and 3, the
// marks are 1 and 3, not 1 and 2.
void CParamTrackView::BuildKeyFrameControls()
{
    DeleteKeyFrameControls();
    if (mKeyFrameList == nullptr)
        return;
    const int32_t count = mKeyFrameList->Count();
    for (int32_t i = 1; i <= count; ++i)
        if (mKeyFrameList->KeyFrameHasParam(i, mParamID))
            AddKeyFrameControl(i);
}

bool CParamTrackView::HasSelectedKeyFrames()
{
    if (mKeyFrameList == nullptr || mKeyFrameList->HasSelection() == 0)
        return false;
    const int32_t count = mKeyFrameList->Count();
    for (int32_t i = 1; i <= count; ++i)
        if (mKeyFrameList->KeyFrameHasParam(i, mParamID))
            return true;
    return false;
}

// Times are compared exactly, without tolerance, so pass a time taken from a key rather than one
// recomputed.
bool CParamTrackView::HasKeyFrameAtTime(float time)
{
    if (mKeyFrameList == nullptr)
        return false;
    const int32_t count = mKeyFrameList->Count();
    for (int32_t i = 1; i <= count; ++i) {
        const KeyFrame* key = mKeyFrameList->GetKeyFrame(i);
        if (key != nullptr && key->GetTime() == time && mKeyFrameList->KeyFrameHasParam(i, mParamID))
            return true;
    }
    return false;
}
