// The document's gateway to the keyframes and animated values of one node: views and actions name
// the node by path and the parameter by code; the shepherd calls the node's keyframe list and
// broadcasts the document message of the change (see DocumentMessages.h).
//
// Times are fractions of the effect (0 to 1). "At the selection" means at the time of every
// selected keyframe, or at the current time when none is selected; a keyframe is made where none
// is. Operations that need a keyframe list throw 'nilP' for a node without one, before any change.
#pragma once
#include "editor/document/NodePath.h"
#include "editor/document/RenderTreeDependent.h"
#include "framework/LBroadcaster.h"
#include <cstdint>

class KeyFrameList;

class KeyFrameShepherd : public RenderTreeDependent, public LBroadcaster {
public:
    // Parameter codes the shepherd treats specially.
    static constexpr int32_t kPositionX = 4;
    static constexpr int32_t kPositionY = 5;
    static constexpr int32_t kPositionZ = 20;
    static constexpr int32_t kPositionLock = 9;  // stands for the locks of X, Y and Z
    static constexpr int16_t kEaseInOut = 8;

    explicit KeyFrameShepherd(RenderTree* document);
    ~KeyFrameShepherd() override;

    // The node's keyframe list, or null.
    KeyFrameList* KeyFrameListForPath(const NodePath& path) const;

    // Code 0 adds an empty keyframe at t (none when one is there); another code makes the
    // keyframe at t hold the parameter. Message 0 in every case.
    void AddKeyFrame(const NodePath& path, float t, int32_t code);
    // Code 0 deletes the selected keyframes, another code removes that parameter from them.
    void DeleteKeyFrames(const NodePath& path, int32_t code);
    // Code 0: default keyframes at 0 and 1 only; another code: that parameter everywhere.
    void ResetKeyFrames(const NodePath& path, int32_t code);
    void DeselectKeyFrames(const NodePath& path);
    void MoveSelectedKeyFrames(const NodePath& path, float t, bool first, bool second);
    // The keyframe at t, else the nearest (the earlier of two), becomes selected and current.
    void SelectKeyFrame(const NodePath& path, float t, bool extend);
    int32_t CountKeyFrames(const NodePath& path) const;
    // False when the node itself is not selected.
    bool IsKeyFrameSelected(const NodePath& path, float t) const;
    void NotifyKeyFramesRestored();

    // At the selection; a value outside [minimum, maximum] (colours excepted) is refused: false
    // and no message. Otherwise message 0 when a keyframe or value was created, then 4.
    bool SetParamValue(const NodePath& path, int32_t code, float value, bool inPixels);
    // The same with the value's 32 bits (a colour's packed pixel word).
    bool SetParamBits(const NodePath& path, int32_t code, uint32_t bits, bool inPixels);
    // Both coordinates of a point at t; one message, 0 when created, else 4.
    void SetPointParamValue(const NodePath& path, int32_t codeX, float valueX, int32_t codeY, float valueY,
                            float t);
    // Into the current keyframe when it holds the parameter; no range check, no conversion.
    void SetFrameParamValue(const NodePath& path, int32_t code, float value);
    // The value at the current keyframe's time when keyframes are selected, else now; in pixels
    // for the frame-measured types.
    float GetParamValue(const NodePath& path, int32_t code) const;
    // The same as 32 bits: a colour's pixel word exactly as stored.
    uint32_t GetParamBits(const NodePath& path, int32_t code) const;
    float GetParamMin(const NodePath& path, int32_t code, bool inPixels) const;
    float GetParamMax(const NodePath& path, int32_t code, bool inPixels) const;
    float GetParamDefault(const NodePath& path, int32_t code, bool inPixels) const;
    float GetParamSoftMin(const NodePath& path, int32_t code, bool inPixels) const;
    float GetParamSoftMax(const NodePath& path, int32_t code, bool inPixels) const;

    // Handles of the keyframe at exactly t (absolute coordinates); the other handle follows the
    // mode: 0 opposite keeping its length, 2 mirrored, other modes unchanged.
    void SetPointBezierHandle(const NodePath& path, int32_t codeX, float handleX, int32_t codeY, float handleY,
                              float t, int16_t handle, int16_t mode);
    void SetCurveHandle(const NodePath& path, int32_t code, float handleTime, float handleValue, float t,
                        int16_t handle, int16_t mode);

    int16_t GetInterpolation(const NodePath& path, int32_t code) const;
    // Position X and Y keep one interpolation: Ease In/Out smooths the point, and leaving Ease
    // In/Out changes both.
    void SetInterpolation(const NodePath& path, int32_t code, int16_t kind);
    void SetInterpolationAt(const NodePath& path, int32_t code, int16_t kind, float t);
    void SmoothPointAt(const NodePath& path, int32_t codeX, int32_t codeY, float t);

    bool IsParamLocked(const NodePath& path, int32_t code) const;
    // Code 9 sets the locks of Position X, Y and Z instead.
    void SetParamLock(const NodePath& path, int32_t code, int16_t lock);

private:
    KeyFrameList& RequireList(const NodePath& path) const;
};
