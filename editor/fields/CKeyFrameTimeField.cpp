/*
 * Shows where the first selected keyframe lies and moves the selection to a typed frame. Keyframe
 * times are fractions of the effect's length, so the code multiplies by the frame count to show a
 * time and divides by it to commit one. Every path starts from SelectedKeyFrameTime, which looks
 * the selection up afresh, so the field holds no keyframe pointer that could go stale.
 */
#include "editor/fields/CKeyFrameTimeField.h"
#include "base/EditorHost.h"
#include "editor/document/DocumentMessages.h"
#include "editor/document/RenderTree.h"
#include "editor/undo/KeyFrameActions.h"
#include "engine/KeyFrame.h"
#include "engine/KeyFrameList.h"
#include "engine/RenderTreeNode.h"
#include "port/LException.h"
#include "port/StringHelpers.h"

namespace {
enum : int16_t { kStringList = 424, kNoneItem = 10 };
}

bool CKeyFrameTimeField::SelectedKeyFrameTime(float& time)
{
    ThrowIfNil(mDocument);
    const NodePath path = mDocument->GetSelectedPath();
    if (path.empty())
        return false;
    RenderTreeNode* node = ThrowIfNil(mDocument->FindNodeByPath(path));
    KeyFrameList* keys = node->GetKeyFrameList();
    if (keys == nullptr)
        return false;
    // Despite its name the call gives an index: 0 means no selection, and other values are passed
    // to GetKeyFrame as they are. The time argument is written only on success, so callers that
    // use it regardless set it beforehand.
    const int32_t index = keys->HasSelection();
    if (index == 0)
        return false;
    time = keys->GetKeyFrame(index)->GetTime();
    return true;
}

bool CKeyFrameTimeField::HasSelectedKeyFrame()
{
    float time;
    return SelectedKeyFrameTime(time);
}

int32_t CKeyFrameTimeField::FrameOfTime(float time) const
{
    // The cast drops the fraction: 250 frames at time 0.25 make 62.5, so frame 62.
    return static_cast<int32_t>(static_cast<float>(GetHost()->GetFrameCount()) * time);
}

int32_t CKeyFrameTimeField::GetSelectedKeyFrameFrame()
{
    // Without a selection the time stays 0 and the result is the start offset alone, so
    // GetKeyFrameTimeText tests for a selection first.
    float time = 0.0f;
    SelectedKeyFrameTime(time);
    const int32_t start = TimeView() == kViewProgram ? GetEditorHost()->GetStartTimeCode() : 0;
    return static_cast<int32_t>(static_cast<float>(GetHost()->GetFrameCount()) * time + static_cast<float>(start));
}

void CKeyFrameTimeField::GetKeyFrameTimeText(Str255 out)
{
    ThrowIfNil(mDocument);
    if (!HasSelectedKeyFrame()) {
        // The built-in word stands in when the string list cannot supply one.
        if (!GetIndexedString(kStringList, kNoneItem, out))
            CopyCToPascal(out, "None");
        return;
    }
    keyFrameTime.frameCount = GetSelectedKeyFrameFrame();
    if (TimeView() == kViewFrames)
        IntToPString(keyFrameTime.frameCount, out);
    else
        CopyPString(keyFrameTime.GetText(GetEditorHost()->GetTimeCodeFormat()), out);
}

void CKeyFrameTimeField::ShowModelValue()
{
    Str255 text;
    GetKeyFrameTimeText(text);
    // The value goes in as text even in the frames view, because it may be the word for no
    // keyframe.
    SetDescriptor(text);
    Refresh();
}

void CKeyFrameTimeField::ListenToMessage(MessageT message, void*)
{
    switch (message) {
    case msg_KeyFrameCreated:
    case msg_KeyFramesMoved:
    case msg_KeyFrameSelectionChanged:
    case msg_KeyFramesReset:
    case msg_NodeSelectionChanged:
    // A new length changes the frame shown even though the keyframe's time stays the same: time
    // 0.5 is frame 50 of 100 but frame 100 of 200.
    case msg_DurationChanged:
    case UserPrefs::ChangedMessage:
        ShowModelValue();
        break;
    default:
        break;
    }
}

void CKeyFrameTimeField::ClickSelf(const SMouseDownEvent& event)
{
    if (HasSelectedKeyFrame())
        LEditField::ClickSelf(event);
}

void CKeyFrameTimeField::CommitText()
{
    float time = 0.0f;
    if (!SelectedKeyFrameTime(time))
        return;  // the selection went away while the field was on duty
    // Both in the base without the start time code, so the program view compares like with like.
    const int32_t oldFrame = FrameOfTime(time);
    const int32_t newFrame = ParseTypedFrame();
    // Whole frames are compared because a time seldom survives the trip through them. A keyframe
    // at 0.25 of 250 frames shows 62, and committing 62 again would move it to 0.248.
    if (oldFrame == newFrame)
        return;
    const float frameCount = static_cast<float>(GetHost()->GetFrameCount());
    const NodePath path = mDocument->GetSelectedPath();
    // ParseTypedFrame keeps the frame between 0 and the frame count, so the new time lies between
    // 0 and 1.
    PostAction(new CMoveKeyFrameAction(path, &mDocument->GetShepherd(), time, static_cast<float>(newFrame) / frameCount,
                                       false, false, true, 0));
}
