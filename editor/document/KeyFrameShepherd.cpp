/*
 * Carries out edits and queries on the keyframes of one node at a time. A call finds the node's
 * keyframe list through the document, lets the list do the work and, after an edit, broadcasts the
 * message for that kind of change. The broadcast comes last, so listeners that read back see the
 * new state. The shepherd keeps no keyframe data itself; node and list are looked up again on each
 * call, which is why a path must still fit the tree's present shape.
 */
#include "editor/document/KeyFrameShepherd.h"
#include "editor/document/DocumentMessages.h"
#include "editor/document/RenderTree.h"
#include "base/Host.h"
#include "engine/KeyFrame.h"
#include "engine/KeyFrameList.h"
#include "engine/ParamValue.h"
#include "engine/RenderTreeNode.h"
#include "port/LException.h"

namespace {

// Z is left out on purpose of the rules below: only X and Y are smoothed together as one point.
bool IsPositionXY(int32_t code)
{
    return code == KeyFrameShepherd::kPositionX || code == KeyFrameShepherd::kPositionY;
}

// The model's own test, made here because the model answers whether a keyframe was created: the
// range does not depend on the time, so a refused value is refused at every time of the selection.
bool ValueAccepted(const KeyFrameList& list, int32_t code, float value, bool inPixels)
{
    // A colour is a packed word, not a quantity, so comparing it with a minimum and maximum would
    // mean nothing.
    const uint8_t type = list.GetType(code);
    if (type == kParamColor)
        return true;
    // The limits are in stored units, fractions of the frame, so pixels are converted first: 320
    // in a frame 640 wide is tested as 0.5. Only this local copy changes; the caller still passes
    // the original value on to the list.
    if (inPixels) {
        if (type == kParamHorzCoord || type == kParamHorzDist)
            value /= list.GetHost()->GetFrameWidth();
        else if (type == kParamVertCoord || type == kParamVertDist)
            value /= list.GetHost()->GetFrameHeight();
    }
    // Both ends of the range are accepted. A NaN fails the comparisons and is refused.
    return list.GetMin(code) <= value && value <= list.GetMax(code);
}

// The time the display reads at: the current keyframe's when any keyframe is selected, else now.
float DisplayTime(const KeyFrameList& list)
{
    // A selection without a current keyframe falls through to the present time as well.
    if (list.HasSelection() != 0) {
        if (const KeyFrame* current = list.GetKeyFrame(list.GetCurrentIndex()))
            return current->GetTime();
    }
    return list.GetNow();
}

}  // namespace

KeyFrameShepherd::KeyFrameShepherd(RenderTree* document) : RenderTreeDependent(document) {}

KeyFrameShepherd::~KeyFrameShepherd() = default;

KeyFrameList* KeyFrameShepherd::KeyFrameListForPath(const NodePath& path) const
{
    // An unknown path and a node without keyframes both answer null here; callers that can't go on
    // without a list use RequireList instead.
    RenderTreeNode* node = mDocument->FindNodeByPath(path);
    return node != nullptr ? node->GetKeyFrameList() : nullptr;
}

KeyFrameList& KeyFrameShepherd::RequireList(const NodePath& path) const
{
    return *ThrowIfNil(KeyFrameListForPath(path));
}

// ---- Keyframes ----

void KeyFrameShepherd::AddKeyFrame(const NodePath& path, float t, int32_t code)
{
    KeyFrameList& list = RequireList(path);
    if (code == kNoParam)
        list.AddKeyFrameAtTime(t);
    else
        list.EnsureKeyAt(code, t, list.GetDefaultInterpolation());
    BroadcastMessage(msg_KeyFrameCreated);
}

void KeyFrameShepherd::DeleteKeyFrames(const NodePath& path, int32_t code)
{
    RequireList(path).DeleteSelected(code);
    BroadcastMessage(msg_KeyFramesDeleted);
}

void KeyFrameShepherd::ResetKeyFrames(const NodePath& path, int32_t code)
{
    KeyFrameList& list = RequireList(path);
    if (code == kNoParam)
        list.ResetToDefault();
    else
        list.ResetParam(code);
    BroadcastMessage(msg_KeyFramesReset);
}

void KeyFrameShepherd::DeselectKeyFrames(const NodePath& path)
{
    RequireList(path).DeselectAll();
    BroadcastMessage(msg_KeyFrameSelectionChanged);
}

void KeyFrameShepherd::MoveSelectedKeyFrames(const NodePath& path, float t, bool first, bool second)
{
    RequireList(path).MoveSelected(t, first, second);
    BroadcastMessage(msg_KeyFramesMoved);
}

void KeyFrameShepherd::SelectKeyFrame(const NodePath& path, float t, bool extend)
{
    RequireList(path).SelectAtTime(t, extend);
    BroadcastMessage(msg_KeyFrameSelectionChanged);
}

int32_t KeyFrameShepherd::CountKeyFrames(const NodePath& path) const
{
    const KeyFrameList* list = KeyFrameListForPath(path);
    return list != nullptr ? list->Count() : 0;
}

bool KeyFrameShepherd::IsKeyFrameSelected(const NodePath& path, float t) const
{
    RenderTreeNode* node = mDocument->FindNodeByPath(path);
    if (node == nullptr || !node->IsSelected())
        return false;
    const KeyFrameList* list = node->GetKeyFrameList();
    return list != nullptr && list->IsSelectedAtTime(t);
}

void KeyFrameShepherd::NotifyKeyFramesRestored()
{
    // Changes no list itself; it only announces keyframes that have been put back elsewhere.
    BroadcastMessage(msg_KeyFramesRestored);
}

// ---- Values ----

bool KeyFrameShepherd::SetParamValue(const NodePath& path, int32_t code, float value, bool inPixels)
{
    KeyFrameList& list = RequireList(path);
    if (!ValueAccepted(list, code, value, inPixels))
        return false;
    // The list gets the value as it was passed, with the same inPixels flag, and does its own
    // conversion. Its answer tells only whether something was created, so the refusal has to be
    // decided before this call.
    const bool created = list.SetValueOnSelection(code, value, inPixels);
    if (created)
        BroadcastMessage(msg_KeyFrameCreated);
    BroadcastMessage(msg_ValueChanged);
    return true;
}

bool KeyFrameShepherd::SetParamBits(const NodePath& path, int32_t code, uint32_t bits, bool inPixels)
{
    // BitsToFloat reinterprets the bits without converting them, and ValueAccepted lets a colour
    // through before its pixel division could alter the word.
    return SetParamValue(path, code, BitsToFloat(bits), inPixels);
}

void KeyFrameShepherd::SetPointParamValue(const NodePath& path, int32_t codeX, float valueX, int32_t codeY,
                                          float valueY, float t)
{
    // Works at time t whatever is selected, unlike SetParamValue, and sends a single message for
    // the pair.
    const bool created = RequireList(path).SetPairAtTime(codeX, valueX, codeY, valueY, t);
    BroadcastMessage(created ? msg_KeyFrameCreated : msg_ValueChanged);
}

void KeyFrameShepherd::SetFrameParamValue(const NodePath& path, int32_t code, float value)
{
    KeyFrameList& list = RequireList(path);
    // The value is written as raw bits in stored units, so a position must already be a fraction
    // of the frame. Without a current keyframe nothing is written.
    if (KeyFrame* current = list.GetKeyFrame(list.GetCurrentIndex()))
        current->SetValue(code, FloatToBits(value));
    BroadcastMessage(msg_ValueChanged);
}

uint32_t KeyFrameShepherd::GetParamBits(const NodePath& path, int32_t code) const
{
    KeyFrameList& list = RequireList(path);
    // Evaluated into a value record rather than through a float result, so that a colour's bits
    // come back as stored.
    ParamValue value(code, list.GetDefaultInterpolation());
    list.Evaluate(DisplayTime(list), code, value, 0.0f, true);
    // A colour leaves before the scaling, which is arithmetic on floats and would spoil a packed
    // word. Other values go through ScaleToPixels, so a horizontal coordinate of 0.5 in a frame
    // 640 wide reads as 320.
    if (list.GetType(code) == kParamColor)
        return value.GetValue();
    return FloatToBits(list.ScaleToPixels(code, value.GetFloatValue()));
}

float KeyFrameShepherd::GetParamValue(const NodePath& path, int32_t code) const
{
    // For a colour the result is just the pixel word seen as a float, of no use as a number;
    // GetParamBits gives the word.
    return BitsToFloat(GetParamBits(path, code));
}

float KeyFrameShepherd::GetParamMin(const NodePath& path, int32_t code, bool inPixels) const
{
    return RequireList(path).GetParamMin(code, inPixels);
}

float KeyFrameShepherd::GetParamMax(const NodePath& path, int32_t code, bool inPixels) const
{
    return RequireList(path).GetParamMax(code, inPixels);
}

float KeyFrameShepherd::GetParamDefault(const NodePath& path, int32_t code, bool inPixels) const
{
    return RequireList(path).GetParamDefault(code, inPixels);
}

// The soft limits are the list's display range. SetParamValue doesn't test against them, only
// against the list's minimum and maximum.
float KeyFrameShepherd::GetParamSoftMin(const NodePath& path, int32_t code, bool inPixels) const
{
    return RequireList(path).GetParamDisplayMin(code, inPixels);
}

float KeyFrameShepherd::GetParamSoftMax(const NodePath& path, int32_t code, bool inPixels) const
{
    return RequireList(path).GetParamDisplayMax(code, inPixels);
}

// ---- Handles ----

void KeyFrameShepherd::SetPointBezierHandle(const NodePath& path, int32_t codeX, float handleX, int32_t codeY,
                                            float handleY, float t, int16_t handle, int16_t mode)
{
    // The list takes both codes first and then both coordinates, whereas this method pairs each
    // code with its coordinate; keep the order in mind when changing either.
    RequireList(path).SetPointHandleAt(t, handle, codeX, codeY, handleX, handleY, mode);
    BroadcastMessage(msg_ValueChanged);
}

void KeyFrameShepherd::SetCurveHandle(const NodePath& path, int32_t code, float handleTime, float handleValue,
                                      float t, int16_t handle, int16_t mode)
{
    RequireList(path).SetCurveHandleAt(t, code, handle, handleTime, handleValue, mode);
    BroadcastMessage(msg_ValueChanged);
}

// ---- Interpolation ----

int16_t KeyFrameShepherd::GetInterpolation(const NodePath& path, int32_t code) const
{
    return RequireList(path).GetCurrentInterpolation(code);
}

void KeyFrameShepherd::SetInterpolation(const NodePath& path, int32_t code, int16_t kind)
{
    KeyFrameList& list = RequireList(path);
    // Smoothing needs both coordinates, so X and Y are handed over together whichever of them was
    // named.
    if (IsPositionXY(code) && kind == kEaseInOut) {
        list.SmoothPointOnSelection(kPositionX, kPositionY);
    } else if (IsPositionXY(code) && list.GetCurrentInterpolation(code) == kEaseInOut) {
        // Ease In/Out was given to the pair, so leaving it by one coordinate must take the other
        // along, or Y would stay smoothed while X is not. From any other kind the last branch
        // changes only the named coordinate, so X and Y may then differ.
        list.SetInterpolationOnSelection(kPositionX, kind);
        list.SetInterpolationOnSelection(kPositionY, kind);
    } else {
        list.SetInterpolationOnSelection(code, kind);
    }
    BroadcastMessage(msg_InterpolationChanged);
}

void KeyFrameShepherd::SetInterpolationAt(const NodePath& path, int32_t code, int16_t kind, float t)
{
    // The same three cases as SetInterpolation, but at t: the test reads the interpolation at that
    // time, since the current keyframe may be another one.
    KeyFrameList& list = RequireList(path);
    if (IsPositionXY(code) && kind == kEaseInOut) {
        list.SmoothPointAt(kPositionX, kPositionY, t);
    } else if (IsPositionXY(code) && list.GetInterpolationAtTime(code, t) == kEaseInOut) {
        list.SetInterpolationAt(kPositionX, kind, t);
        list.SetInterpolationAt(kPositionY, kind, t);
    } else {
        list.SetInterpolationAt(code, kind, t);
    }
    BroadcastMessage(msg_InterpolationChanged);
}

void KeyFrameShepherd::SmoothPointAt(const NodePath& path, int32_t codeX, int32_t codeY, float t)
{
    RequireList(path).SmoothPointAt(codeX, codeY, t);
    // Announced as a created keyframe, while the same smoothing reached through SetInterpolationAt
    // is announced as a change of interpolation.
    BroadcastMessage(msg_KeyFrameCreated);
}

// ---- Locks ----

bool KeyFrameShepherd::IsParamLocked(const NodePath& path, int32_t code) const
{
    return RequireList(path).IsLockedNow(code);
}

void KeyFrameShepherd::SetParamLock(const NodePath& path, int32_t code, int16_t lock)
{
    KeyFrameList& list = RequireList(path);
    // This code is only a shorthand: the lock is set on the three coordinates and not on the code
    // itself. One message follows for all three.
    if (code == kPositionLock) {
        for (int32_t member : {kPositionX, kPositionY, kPositionZ})
            list.SetLockedOnSelection(member, lock != 0);
    } else {
        list.SetLockedOnSelection(code, lock != 0);
    }
    BroadcastMessage(msg_LockChanged);
}
