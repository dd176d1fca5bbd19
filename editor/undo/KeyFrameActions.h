// Edits of one node's keyframes and animated values: each remembers the node by path, makes its
// change through the document's KeyFrameShepherd and takes it back by putting the node's whole
// keyframe list back from a snapshot streamed before the change (values, interpolations, selection
// marks and the current keyframe as they were then). Undo first streams the list as it finds it,
// and a later redo puts that back: many changes apply at the selection or at the current time,
// which may differ by then, and a redo must give exactly what the edit (or the drag that kept
// updating it) left.
#pragma once
#include "editor/document/NodePath.h"
#include "editor/undo/CZFXBaseAction.h"
#include "port/MemoryHandles.h"
#include <cstdint>

class KeyFrameShepherd;

class CKeyFrameAction : public CZFXBaseAction {
public:
    // Undo text items.
    enum : int16_t { kNewKeyFrameText = 2, kMoveKeyFrameText = 12, kParameterChangeText = 19 };

    CKeyFrameAction(const NodePath& path, KeyFrameShepherd* shepherd, int16_t textIndex, float time,
                    int32_t paramId);
    ~CKeyFrameAction() override;

    // Streams the node's keyframe list into the snapshot.
    void SaveSnapshot();
    const NodePath& GetPath() const { return mPath; }

protected:
    // The first redo performs the change; a redo after an undo puts back the list the undo found
    // (message 7) and marks the effect changed.
    void RedoSelf() override;
    // The list from the snapshot, message 7; marks the effect changed (the settings now differ
    // from any saved file). A path that no longer leads to a keyframe list restores nothing.
    void UndoSelf() override;
    // The change itself; here only the change flags.
    virtual void PerformChange();
    // Throws 'nilP' for an action built without one.
    KeyFrameShepherd& Shepherd() const;

    NodePath mPath;
    KeyFrameShepherd* mShepherd;
    float mTime;
    Handle mSnapshot = nullptr;
    int32_t mParamId;

private:
    Handle mRedoSnapshot = nullptr;
};

// Snapshot when done; parameter 0 adds an empty keyframe at the time, another makes the
// keyframe there hold the parameter.
class CNewKeyFrameAction : public CKeyFrameAction {
public:
    CNewKeyFrameAction(const NodePath& path, KeyFrameShepherd* shepherd, float time, int32_t paramId);

protected:
    void PerformChange() override;
};

// The same, the new keyframe's parameter then Ease In/Out.
class CNewKeyFrameOnCurveAction : public CNewKeyFrameAction {
public:
    CNewKeyFrameOnCurveAction(const NodePath& path, KeyFrameShepherd* shepherd, float time, int32_t paramId);

protected:
    void PerformChange() override;
};

// Moves the selected keyframes so that the current one lands at the new time (snapshot when
// built). The timeline's drag builds it without applying, posts it on the first movement, moves
// the keyframes itself while dragging and keeps the action's move current; FinishDrag at release
// keeps the whole drag as the action's move (a redo after an undo gives back what the drag left).
class CMoveKeyFrameAction : public CKeyFrameAction {
public:
    CMoveKeyFrameAction(const NodePath& path, KeyFrameShepherd* shepherd, float time, float newTime, bool firstOption,
                        bool secondOption, bool apply, int32_t paramId);

    void UpdateMove(float newTime, bool firstOption, bool secondOption);
    // The drag's last step, and from now on the action applies it.
    void FinishDrag(float newTime, bool firstOption, bool secondOption);
    bool IsApplied() const { return mApply; }
    float GetNewTime() const { return mNewTime; }

protected:
    void PerformChange() override;

private:
    float mNewTime;
    bool mFirstOption;
    bool mSecondOption;
    bool mApply;
};

// A value at the selected keyframes, or now (snapshot when built). Callers post it only when the
// value lies in the parameter's range (IsInRange).
class CParamChangeAction : public CKeyFrameAction {
public:
    CParamChangeAction(const NodePath& path, KeyFrameShepherd* shepherd, float time, float value, int32_t paramId,
                       bool inPixels);

    bool IsInRange() const { return mInRange; }
    // The value a redo sets: a drag keeps its posted action at the drag's latest value.
    void SetValue(float value) { mValue = value; }
    float GetValue() const { return mValue; }

protected:
    void PerformChange() override;

private:
    float mValue;
    bool mInRange;
    bool mInPixels;
};

// A value into the current keyframe (snapshot when built).
class CFrameParamChangeAction : public CKeyFrameAction {
public:
    CFrameParamChangeAction(const NodePath& path, KeyFrameShepherd* shepherd, float time, float value,
                            int32_t paramId);

    // A drag keeps its one action at the latest value.
    void SetValue(float value) { mValue = value; }

protected:
    void PerformChange() override;

    float mValue;
};

// The mode of a handle drag, read from the keyboard when the action is built: 1 with Alt (the
// other handle stays), else 2 with Shift (mirrored), else 0 (opposite, keeping its length).
int16_t HandleModeFromKeys();

// A curve handle of one parameter at the keyframe at the time (absolute time and value).
class CParamControlChangeAction : public CFrameParamChangeAction {
public:
    CParamControlChangeAction(const NodePath& path, KeyFrameShepherd* shepherd, float time, float handleTime,
                              float handleValue, int32_t paramId, int32_t handleSelector);

    int16_t GetHandleMode() const { return mHandleMode; }
    void SetHandle(float handleTime, float handleValue)
    {
        mHandleTime = handleTime;
        mHandleValue = handleValue;
    }

protected:
    void PerformChange() override;

private:
    int32_t mHandleSelector;
    float mHandleTime;
    float mHandleValue;
    int16_t mHandleMode;
};

// Both coordinates of a point at the time (snapshot when built).
class CXYParamChangeAction : public CKeyFrameAction {
public:
    CXYParamChangeAction(const NodePath& path, KeyFrameShepherd* shepherd, float time, float firstValue,
                         int32_t firstParamId, float secondValue, int32_t secondParamId);

    void SetValues(float firstValue, float secondValue)
    {
        mFirstValue = firstValue;
        mSecondValue = secondValue;
    }

protected:
    void PerformChange() override;

    float mFirstValue;
    float mSecondValue;
    int32_t mFirstParamId;
    int32_t mSecondParamId;
};

// A point's Bezier handle at the keyframe at the time (absolute coordinates).
class CXYBezierChangeAction : public CXYParamChangeAction {
public:
    CXYBezierChangeAction(const NodePath& path, KeyFrameShepherd* shepherd, float time, float firstValue,
                          int32_t firstParamId, float secondValue, int32_t secondParamId, int32_t handleSelector);

    int16_t GetHandleMode() const { return mHandleMode; }

protected:
    void PerformChange() override;

private:
    int32_t mHandleSelector;
    int16_t mHandleMode;
};

// The point to the centre of the frame (both coordinates 0.5) at the selection.
class CCenterButtonAction : public CXYParamChangeAction {
public:
    CCenterButtonAction(const NodePath& path, KeyFrameShepherd* shepherd, float time, int32_t firstParamId,
                        int32_t secondParamId);

protected:
    void PerformChange() override;
};

// A smoothed point keyframe at the time (snapshot when built).
class CNewXYKeyFrameAction : public CKeyFrameAction {
public:
    CNewXYKeyFrameAction(const NodePath& path, KeyFrameShepherd* shepherd, float time, int32_t firstParamId,
                         int32_t secondParamId);

protected:
    void PerformChange() override;

private:
    int32_t mFirstParamId;
    int32_t mSecondParamId;
};

// An interpolation at the selection (snapshot when done).
class CInterpolChangeAction : public CKeyFrameAction {
public:
    CInterpolChangeAction(const NodePath& path, KeyFrameShepherd* shepherd, float time, int16_t kind,
                          int32_t paramId);

protected:
    void PerformChange() override;

private:
    int16_t mKind;
};

// A parameter lock at the selection (snapshot when done).
class CLockFlipAction : public CKeyFrameAction {
public:
    CLockFlipAction(const NodePath& path, KeyFrameShepherd* shepherd, float time, int32_t paramId, int16_t lock);

protected:
    void PerformChange() override;

private:
    int16_t mLock;
};
