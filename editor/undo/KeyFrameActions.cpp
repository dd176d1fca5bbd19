/*
 * Carries out keyframe edits and takes them back by swapping whole keyframe lists. The first redo
 * runs the subclass's PerformChange, which calls the shepherd and raises the change flags. Undo
 * streams the edited list into mRedoSnapshot, then reads mSnapshot back, and from then on a redo
 * reads that list instead of calling PerformChange. The subclasses differ in the shepherd call and
 * in when they save mSnapshot: in the constructor, or just before the change. Either way it must
 * be saved before the list is touched.
 */
#include "editor/undo/KeyFrameActions.h"
#include "editor/document/KeyFrameShepherd.h"
#include "editor/undo/SnapshotStream.h"
#include "engine/KeyFrameList.h"
#include "engine/ParamDescription.h"
#include "port/LException.h"
#include "port/QuestionBox.h"
#include <cmath>

namespace {

// Windows virtual-key codes: VK_MENU here and VK_SHIFT below.
constexpr int32_t kAltKey = 0x12;
constexpr int32_t kShiftKey = 0x10;

}  // namespace

int16_t HandleModeFromKeys()
{
    // Alt is tested first, so Alt and Shift held together give 1, not 2.
    if (IsKeyDown(kAltKey))
        return 1;
    if (IsKeyDown(kShiftKey))
        return 2;
    return 0;
}

// ---- CKeyFrameAction ----

CKeyFrameAction::CKeyFrameAction(const NodePath& path, KeyFrameShepherd* shepherd, int16_t textIndex, float time,
                                 int32_t paramId)
    : CZFXBaseAction(kUndoTextList, textIndex, false), mPath(path), mShepherd(shepherd), mTime(time), mParamId(paramId)
{
}

CKeyFrameAction::~CKeyFrameAction()
{
    FreeSnapshot(mSnapshot);
    FreeSnapshot(mRedoSnapshot);
}

// The PerformChange overrides that go through this throw before they raise the change flags when
// there is no shepherd.
KeyFrameShepherd& CKeyFrameAction::Shepherd() const
{
    return *ThrowIfNil(mShepherd);
}

void CKeyFrameAction::SaveSnapshot()
{
    // Without a shepherd or a list at the path, mSnapshot stays as it is; if it is still null,
    // UndoSelf does nothing.
    KeyFrameList* list = mShepherd != nullptr ? mShepherd->KeyFrameListForPath(mPath) : nullptr;
    if (list == nullptr)
        return;
    TakeSnapshot(mSnapshot, [list](Stream& stream) { list->WriteStream(stream); });
}

// Overrides end with CZFXBaseAction::RedoSelf, as here. Calling CKeyFrameAction::RedoSelf instead
// would find mRedoSnapshot still null on the first run and call PerformChange again without end.
void CKeyFrameAction::PerformChange()
{
    CZFXBaseAction::RedoSelf();
}

void CKeyFrameAction::RedoSelf()
{
    // Only UndoSelf fills mRedoSnapshot, so null means no undo has succeeded yet and the change
    // has to be made, not restored.
    if (mRedoSnapshot == nullptr) {
        PerformChange();
        return;
    }
    KeyFrameList* list = mShepherd != nullptr ? mShepherd->KeyFrameListForPath(mPath) : nullptr;
    if (list == nullptr)
        return;
    RestoreSnapshot(mRedoSnapshot, [list](Stream& stream) { list->ReadStream(stream); });
    // Sent after the list has been read, so that whoever reacts reads the restored keyframes.
    mShepherd->NotifyKeyFramesRestored();
    CZFXBaseAction::RedoSelf();
}

void CKeyFrameAction::UndoSelf()
{
    // Both conditions are checked before anything is streamed: a failed undo leaves the list, the
    // redo snapshot and the change flags alone.
    KeyFrameList* list = mShepherd != nullptr ? mShepherd->KeyFrameListForPath(mPath) : nullptr;
    if (list == nullptr || mSnapshot == nullptr)
        return;
    // Must come before the restore, which overwrites the list. For a value changed from 0.2 to
    // 0.8, this keeps 0.8 and the next line brings back 0.2; in the other order a redo would give
    // 0.2 again.
    TakeSnapshot(mRedoSnapshot, [list](Stream& stream) { list->WriteStream(stream); });
    RestoreSnapshot(mSnapshot, [list](Stream& stream) { list->ReadStream(stream); });
    mShepherd->NotifyKeyFramesRestored();
    CZFXBaseAction::UndoSelf();
}

// ---- New keyframes ----

CNewKeyFrameAction::CNewKeyFrameAction(const NodePath& path, KeyFrameShepherd* shepherd, float time, int32_t paramId)
    : CKeyFrameAction(path, shepherd, kNewKeyFrameText, time, paramId)
{
}

void CNewKeyFrameAction::PerformChange()
{
    // Saved now and not in the constructor, so undo returns to the list as it was when the edit
    // was performed.
    SaveSnapshot();
    Shepherd().AddKeyFrame(mPath, mTime, mParamId);
    CZFXBaseAction::RedoSelf();
}

CNewKeyFrameOnCurveAction::CNewKeyFrameOnCurveAction(const NodePath& path, KeyFrameShepherd* shepherd, float time,
                                                     int32_t paramId)
    : CNewKeyFrameAction(path, shepherd, time, paramId)
{
}

// Repeats the base steps instead of calling the base version, so one snapshot covers both changes
// and a single undo removes the keyframe together with its interpolation. The interpolation is set
// last because it addresses the keyframe just added, by the same time.
void CNewKeyFrameOnCurveAction::PerformChange()
{
    SaveSnapshot();
    Shepherd().AddKeyFrame(mPath, mTime, mParamId);
    Shepherd().SetInterpolationAt(mPath, mParamId, KeyFrameShepherd::kEaseInOut, mTime);
    CZFXBaseAction::RedoSelf();
}

// ---- Move ----

CMoveKeyFrameAction::CMoveKeyFrameAction(const NodePath& path, KeyFrameShepherd* shepherd, float time, float newTime,
                                         bool firstOption, bool secondOption, bool apply, int32_t paramId)
    : CKeyFrameAction(path, shepherd, kMoveKeyFrameText, time, paramId),
      mNewTime(newTime),
      mFirstOption(firstOption),
      mSecondOption(secondOption),
      mApply(apply)
{
    // Taken at construction because a drag moves the keyframes itself; a snapshot taken later
    // could already hold part of the drag.
    SaveSnapshot();
}

// Only records the target; the keyframe list and mApply are untouched.
void CMoveKeyFrameAction::UpdateMove(float newTime, bool firstOption, bool secondOption)
{
    mNewTime = newTime;
    mFirstOption = firstOption;
    mSecondOption = secondOption;
}

void CMoveKeyFrameAction::FinishDrag(float newTime, bool firstOption, bool secondOption)
{
    UpdateMove(newTime, firstOption, secondOption);
    mApply = true;
}

void CMoveKeyFrameAction::PerformChange()
{
    // While mApply is false the keyframes are left to the drag, and performing the action only
    // raises the change flags. A null shepherd is passed over here instead of throwing.
    if (mApply && mShepherd != nullptr)
        mShepherd->MoveSelectedKeyFrames(mPath, mNewTime, mFirstOption, mSecondOption);
    CZFXBaseAction::RedoSelf();
}

// ---- Values ----

CParamChangeAction::CParamChangeAction(const NodePath& path, KeyFrameShepherd* shepherd, float time, float value,
                                       int32_t paramId, bool inPixels)
    : CKeyFrameAction(path, shepherd, kParameterChangeText, time, paramId),
      mValue(value),
      mInRange(false),
      mInPixels(inPixels)
{
    SaveSnapshot();
    // The bounds are asked for in the same unit as the value. With bounds 0 and 100, a value of
    // 100 is in range and 100.5 is not. Without a list mInRange stays false, so a caller that
    // checks it posts nothing.
    const KeyFrameList* list = shepherd != nullptr ? shepherd->KeyFrameListForPath(path) : nullptr;
    if (list == nullptr)
        return;
    // A colour is accepted whatever its value; it is not compared with the minimum and maximum.
    if (list->GetType(paramId) == kParamColor) {
        mInRange = true;
        return;
    }
    // Both bounds inclusive; a value that is not a number fails both comparisons.
    mInRange = list->GetParamMin(paramId, inPixels) <= value && value <= list->GetParamMax(paramId, inPixels);
}

// Reads mValue when it runs. A value stored by SetValue after that does not reach a redo that
// follows an undo, since that redo restores the streamed list.
void CParamChangeAction::PerformChange()
{
    Shepherd().SetParamValue(mPath, mParamId, mValue, mInPixels);
    CZFXBaseAction::RedoSelf();
}

CFrameParamChangeAction::CFrameParamChangeAction(const NodePath& path, KeyFrameShepherd* shepherd, float time,
                                                 float value, int32_t paramId)
    : CKeyFrameAction(path, shepherd, kParameterChangeText, time, paramId), mValue(value)
{
    SaveSnapshot();
}

// mTime is not passed on: the shepherd chooses the keyframe.
void CFrameParamChangeAction::PerformChange()
{
    Shepherd().SetFrameParamValue(mPath, mParamId, mValue);
    CZFXBaseAction::RedoSelf();
}

// The base's value is a placeholder 0, never read because PerformChange is overridden; the
// handle's position travels in its own two fields. The base constructor takes the snapshot. The
// mode is read once here, so releasing Alt or Shift during a drag does not change it.
CParamControlChangeAction::CParamControlChangeAction(const NodePath& path, KeyFrameShepherd* shepherd, float time,
                                                     float handleTime, float handleValue, int32_t paramId,
                                                     int32_t handleSelector)
    : CFrameParamChangeAction(path, shepherd, time, 0.0f, paramId),
      mHandleSelector(handleSelector),
      mHandleTime(handleTime),
      mHandleValue(handleValue),
      mHandleMode(HandleModeFromKeys())
{
}

void CParamControlChangeAction::PerformChange()
{
    // Two times go in: mHandleTime is where the handle lies, mTime names the keyframe it belongs
    // to. Swapping them would still compile.
    Shepherd().SetCurveHandle(mPath, mParamId, mHandleTime, mHandleValue, mTime, int16_t(mHandleSelector),
                              mHandleMode);
    CZFXBaseAction::RedoSelf();
}

// ---- Points ----

CXYParamChangeAction::CXYParamChangeAction(const NodePath& path, KeyFrameShepherd* shepherd, float time,
                                           float firstValue, int32_t firstParamId, float secondValue,
                                           int32_t secondParamId)
    : CKeyFrameAction(path, shepherd, kParameterChangeText, time, kNoParam),
      mFirstValue(firstValue),
      mSecondValue(secondValue),
      mFirstParamId(firstParamId),
      mSecondParamId(secondParamId)
{
    // The base got kNoParam because two parameters change; their ids are kept in this class, and
    // the one list snapshot covers both.
    SaveSnapshot();
}

void CXYParamChangeAction::PerformChange()
{
    Shepherd().SetPointParamValue(mPath, mFirstParamId, mFirstValue, mSecondParamId, mSecondValue, mTime);
    CZFXBaseAction::RedoSelf();
}

CXYBezierChangeAction::CXYBezierChangeAction(const NodePath& path, KeyFrameShepherd* shepherd, float time,
                                             float firstValue, int32_t firstParamId, float secondValue,
                                             int32_t secondParamId, int32_t handleSelector)
    : CXYParamChangeAction(path, shepherd, time, firstValue, firstParamId, secondValue, secondParamId),
      mHandleSelector(handleSelector),
      mHandleMode(HandleModeFromKeys())
{
}

// The inherited pair of values holds the handle's coordinates here, not the point's, so SetValues
// moves the handle.
void CXYBezierChangeAction::PerformChange()
{
    Shepherd().SetPointBezierHandle(mPath, mFirstParamId, mFirstValue, mSecondParamId, mSecondValue, mTime,
                                    int16_t(mHandleSelector), mHandleMode);
    CZFXBaseAction::RedoSelf();
}

CCenterButtonAction::CCenterButtonAction(const NodePath& path, KeyFrameShepherd* shepherd, float time,
                                         int32_t firstParamId, int32_t secondParamId)
    : CXYParamChangeAction(path, shepherd, time, 0.5f, firstParamId, 0.5f, secondParamId)
{
}

void CCenterButtonAction::PerformChange()
{
    // False means the value is not in pixels: 0.5 is half the frame, or 360 in a frame 720 wide,
    // not half a pixel. The two calls form one undo step because the snapshot was taken before
    // both.
    Shepherd().SetParamValue(mPath, mFirstParamId, mFirstValue, false);
    Shepherd().SetParamValue(mPath, mSecondParamId, mSecondValue, false);
    CZFXBaseAction::RedoSelf();
}

CNewXYKeyFrameAction::CNewXYKeyFrameAction(const NodePath& path, KeyFrameShepherd* shepherd, float time,
                                           int32_t firstParamId, int32_t secondParamId)
    : CKeyFrameAction(path, shepherd, kNewKeyFrameText, time, kNoParam),
      mFirstParamId(firstParamId),
      mSecondParamId(secondParamId)
{
    SaveSnapshot();
}

void CNewXYKeyFrameAction::PerformChange()
{
    Shepherd().SmoothPointAt(mPath, mFirstParamId, mSecondParamId, mTime);
    CZFXBaseAction::RedoSelf();
}

// ---- Interpolation and locks ----

namespace {

// With no keyframe selected and none at the time, the choice makes a keyframe there: its undo
// step says so.
int16_t InterpolationText(const NodePath& path, KeyFrameShepherd* shepherd, float time)
{
    const KeyFrameList* list = shepherd != nullptr ? shepherd->KeyFrameListForPath(path) : nullptr;
    // Both tests must fail for the text to change: a selected keyframe elsewhere means that one is
    // edited and none is made.
    if (list != nullptr && list->HasSelection() == 0 && list->FindKeyFrameAtTime(time) == 0)
        return CKeyFrameAction::kNewKeyFrameText;
    return CKeyFrameAction::kParameterChangeText;
}

}  // namespace

// The text is chosen while the base is being built, before the change. Asked afterwards, the
// search could find the keyframe the change had just made and give the wrong text.
CInterpolChangeAction::CInterpolChangeAction(const NodePath& path, KeyFrameShepherd* shepherd, float time,
                                             int16_t kind, int32_t paramId)
    : CKeyFrameAction(path, shepherd, InterpolationText(path, shepherd, time), time, paramId), mKind(kind)
{
}

void CInterpolChangeAction::PerformChange()
{
    // The text was fixed at construction, but the list is streamed only now, right before the
    // change.
    SaveSnapshot();
    Shepherd().SetInterpolation(mPath, mParamId, mKind);
    CZFXBaseAction::RedoSelf();
}

CLockFlipAction::CLockFlipAction(const NodePath& path, KeyFrameShepherd* shepherd, float time, int32_t paramId,
                                 int16_t lock)
    : CKeyFrameAction(path, shepherd, kParameterChangeText, time, paramId), mLock(lock)
{
}

void CLockFlipAction::PerformChange()
{
    // Has to precede SetParamLock, or undo would bring back the new lock state.
    SaveSnapshot();
    Shepherd().SetParamLock(mPath, mParamId, mLock);
    CZFXBaseAction::RedoSelf();
}
