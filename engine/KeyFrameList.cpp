/*
 * Holds a track's keyframes in an owned pointer array and works out parameter values between them.
 * Reads by time rest on Evaluate, which scans for the nearest holders of an id on either side and
 * interpolates. Value, interpolation and lock changes at a time pass through EnsureKeyAt, which
 * finds or adds the keyframe and starts it from the value the animation already had there.
 * Selection commands run the same per-time methods once per selected keyframe, or at the host's
 * time when nothing is selected. Index 0 means none, and inserting or removing shifts later
 * indexes, so one found earlier may name another keyframe.
 */
#include "engine/KeyFrameList.h"
#include "engine/Interpolation.h"
#include "engine/KeyFrame.h"
#include "base/Stream.h"
#include "base/Host.h"
#include "port/ToolboxMisc.h"
#include <algorithm>
#include <cmath>

// Both links are shared by all lists and stay null until SetTrackLinks is called; their users test
// for null and fall back to this list's own value or to 0.
KeyFrameList::ContainerListFinder KeyFrameList::sContainerList = nullptr;
KeyFrameList::ActionParamReader KeyFrameList::sActionParam = nullptr;

namespace {

// Both comparisons are false for NaN, so NaN passes through unchanged; ReadStream therefore tests
// for it separately.
float HoldToUnit(float t)
{
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

// Shadow, trails and softness of a track inside a container come from the container.
bool IsContainerParam(int32_t id)
{
    return (id >= 14 && id <= 17) || id == 21 || id == 23;
}

} // namespace

void KeyFrameList::SetTrackLinks(ContainerListFinder containerList, ActionParamReader actionParam)
{
    sContainerList = containerList;
    sActionParam = actionParam;
}

KeyFrameList::ContainerListFinder KeyFrameList::GetContainerListFinder()
{
    return sContainerList;
}

KeyFrameList::ActionParamReader KeyFrameList::GetActionParamReader()
{
    return sActionParam;
}

KeyFrameList::KeyFrameList(const ContextDependent& owner, BaseTrack* track, Stream* stream)
    : ContextDependent(owner), mTrack(track)
{
    // Without a stream the list starts empty, with no default keyframes; ResetToDefault adds
    // those.
    if (stream != nullptr)
        ReadStream(*stream);
}

KeyFrameList::~KeyFrameList()
{
    DeleteAll();
}

void KeyFrameList::DeleteAll()
{
    for (KeyFrame* key : mKeys)
        delete key;
    mKeys.clear();
    mCurrent = 0;
}

// Frees the keyframe as well as its slot, so pointers to it die here and each later keyframe's
// index drops by one. An index outside 1..count is ignored.
void KeyFrameList::RemoveAt(int32_t index)
{
    if (index < 1 || index > Count())
        return;
    delete mKeys[size_t(index - 1)];
    mKeys.erase(mKeys.begin() + (index - 1));
    // The current index may name the keyframe that moved into the place, never one past the end.
    if (mCurrent > Count())
        mCurrent = Count();
}

void KeyFrameList::InsertAt(int32_t index, KeyFrame* key)
{
    // Clamping to 1..count + 1 lets an empty list take index 1 and lets count + 1 append. The list
    // owns the key from here on, and mCurrent is not adjusted.
    index = std::max<int32_t>(1, std::min<int32_t>(index, Count() + 1));
    mKeys.insert(mKeys.begin() + (index - 1), key);
}

// ---- Host settings ----

float KeyFrameList::GetNow() const
{
    return GetHost()->GetEffectTime();
}

int32_t KeyFrameList::GetFrameCount() const
{
    return GetHost()->GetFrameCount();
}

int16_t KeyFrameList::GetDefaultInterpolation() const
{
    return GetHost()->GetDefaultInterpolation();
}

// ---- Storage ----

void KeyFrameList::ReadStream(Stream& stream)
{
    // The old keyframes go first, so a refused or broken record leaves an empty list rather than
    // the previous content.
    DeleteAll();
    StreamVersionGuard guard(stream, kVersion);
    if (!guard.CheckAccepted(this))
        return;
    int16_t count = 0, current = 0;
    stream.ReadInt16(count);
    if (stream.GetError() != noErr)
        return;
    stream.ReadInt16(current);
    if (stream.GetError() != noErr)
        return;
    // Versions 1 and 2 carry 2 and 3 extra bytes after the current index. They must be stepped
    // over, or the first keyframe record would be read from the wrong position.
    const int16_t version = guard.GetVersion();
    if (version == 2)
        stream.SkipBytes(3);
    else if (version == 1)
        stream.SkipBytes(2);
    if (stream.GetError() != noErr)
        return;
    // The count is outside input: refuse one that the rest of the stream cannot hold.
    if (!stream.CheckCount(count, kMinKeyFrameRecordBytes))
        return;
    // The reservation waits until the count has been checked against the stream, so a false count
    // cannot cause a huge allocation.
    mKeys.reserve(size_t(count));
    for (int16_t i = 0; i < count; ++i) {
        KeyFrame* key = new KeyFrame(GetHost());
        if (!key->ReadStream(stream) || stream.GetError() != noErr) {
            // A broken keyframe leaves the rest of the stream unreadable; keep nothing of it.
            OSErr error = stream.GetError();
            // The key is not in mKeys yet, so DeleteAll would not free it.
            delete key;
            DeleteAll();
            // A keyframe may fail without leaving an error word; eofErr then stands in, so the
            // caller still sees a failure.
            stream.SetError(error != noErr ? error : OSErr(eofErr));
            return;
        }
        key->SnapToFrame();
        if (std::isnan(key->GetTime())) {
            // No frame holds it; such a record was never written by the engine.
            delete key;
            DeleteAll();
            stream.SetError(paramErr);
            return;
        }
        mKeys.push_back(key);
    }
    // The index is checked only now that all keyframes are in: with 4 read, a stored 5 or -1
    // becomes 0, meaning no current keyframe.
    mCurrent = current >= 0 && current <= Count() ? current : 0;
}

void KeyFrameList::WriteStream(Stream& stream) const
{
    // Writes the newest layout whatever version was read. The order must match ReadStream, and
    // version 3 has no extra bytes after the current index.
    stream.WriteInt16(kVersion);
    stream.WriteInt16(int16_t(Count()));
    stream.WriteInt16(int16_t(mCurrent));
    for (const KeyFrame* key : mKeys)
        key->WriteStream(stream);
}

OSType KeyFrameList::CopyKeyFramesToHandle(Handle* data, int32_t id)
{
    if (HasSelection() == 0)
        return kNoScrap;
    // A null handle pointer only asks whether there is something to copy; the scrap type is the
    // answer and nothing is written.
    if (data == nullptr)
        return kScrapType;
    // The scratch list owns copies of the chosen keyframes and frees them on return, so this list
    // is untouched. With an id given, keyframes holding it are still copied whole, and the paste
    // picks out the one value.
    KeyFrameList scratch(*this, mTrack);
    for (const KeyFrame* key : mKeys) {
        if (key->IsSelected() && (id == kNoParam || key->HasParam(id)))
            scratch.mKeys.push_back(new KeyFrame(*key));
    }
    {
        StreamOutHandle<BigEndian> stream(*data, 512);
        scratch.WriteStream(stream);
    }
    return kScrapType;
}

void KeyFrameList::PasteKeyFramesFromHandle(Handle data, int32_t id)
{
    KeyFrameList scratch(*this, mTrack);
    {
        StreamInHandle<BigEndian> stream(data);
        // A record that cannot be read leaves scratch empty, so the loop below adds nothing,
        // though the selection is still cleared.
        scratch.ReadStream(stream);
    }
    DeselectAll();
    const float now = GetNow();
    float reference = 0.0f;
    for (int32_t i = 1; i <= scratch.Count(); ++i) {
        KeyFrame* source = scratch.mKeys[size_t(i - 1)];
        if (id != kNoParam && !source->HasParam(id))
            continue;
        if (i == 1)
            reference = source->GetTime();
        // Spacing between the pasted keyframes is kept relative to the host's time. Whole
        // keyframes copied at 0.2 and 0.5 and pasted at 0.6 aim for 0.6 and 0.9.
        const float target = now + (source->GetTime() - reference);
        if (id == kNoParam) {
            // Whole keyframes do not replace existing ones: an occupied time gets a beep and that
            // keyframe is left out, while the rest carry on.
            if (FindKeyFrameAtTime(target, 1) != 0) {
                SysBeep(1);
                continue;
            }
            KeyFrame* copy = new KeyFrame(*source);
            copy->SetTime(HoldToUnit(target));
            copy->SetSelected(true);
            InsertAt(std::max<int32_t>(Count(), 1), copy);
            mCurrent = Count();
        } else {
            const int32_t k = EnsureKeyAt(id, target, GetDefaultInterpolation());
            // The value is looked up after EnsureKeyAt, which may have added it. It can still be
            // null when the default interpolation is 0, since that kind adds no value.
            ParamValue* value = GetKeyFrame(k) != nullptr ? GetKeyFrame(k)->FindValue(id) : nullptr;
            const ParamValue* pasted = source->FindValue(id);
            if (value != nullptr && pasted != nullptr)
                *value = *pasted;
        }
    }
}

// ---- Access and search ----

KeyFrame* KeyFrameList::GetKeyFrame(int32_t index) const
{
    if (index < 1 || index > Count())
        return nullptr;
    return mKeys[size_t(index - 1)];
}

// The match is exact float equality, with no tolerance, so callers need the very time a keyframe
// holds. With several at one time the lowest index from firstIndex on wins.
int32_t KeyFrameList::FindKeyFrameAtTime(float t, int32_t firstIndex) const
{
    for (int32_t i = std::max<int32_t>(firstIndex, 1); i <= Count(); ++i) {
        if (mKeys[size_t(i - 1)]->GetTime() == t)
            return i;
    }
    return 0;
}

int32_t KeyFrameList::FindNearest(float t) const
{
    if (mKeys.empty())
        return 0;
    // Starting from index 1 gives an answer even when no keyframe is closer than 1.0, as with t =
    // 0 and a single key at 1. The strict comparison below lets the lower index win a tie.
    int32_t nearest = 1;
    float smallest = 1.0f;
    for (int32_t i = 1; i <= Count(); ++i) {
        const float difference = std::fabs(mKeys[size_t(i - 1)]->GetTime() - t);
        if (difference < smallest) {
            smallest = difference;
            nearest = i;
        }
    }
    return nearest;
}

void KeyFrameList::GetTimeRange(float& first, float& last) const
{
    // The bounds start reversed, so an empty list answers first = 1 and last = 0; IsInRange and
    // Evaluate handle the empty case before asking.
    first = 1.0f;
    last = 0.0f;
    for (const KeyFrame* key : mKeys) {
        first = std::min(first, key->GetTime());
        last = std::max(last, key->GetTime());
    }
}

bool KeyFrameList::IsInRange(float t) const
{
    if (mKeys.empty())
        return false;
    float first, last;
    GetTimeRange(first, last);
    return first <= last && first <= t && t <= last;
}

float KeyFrameList::GetFirstTime() const
{
    float first, last;
    GetTimeRange(first, last);
    return first;
}

float KeyFrameList::GetLastTime() const
{
    float first, last;
    GetTimeRange(first, last);
    return last;
}

float KeyFrameList::FindAdjacentTime(float t, bool forward) const
{
    bool found = false;
    float best = 0.0f;
    for (const KeyFrame* key : mKeys) {
        const float k = key->GetTime();
        if (forward ? k > t && (!found || k < best) : k < t && (!found || k > best)) {
            best = k;
            found = true;
        }
    }
    if (found)
        return best;
    return forward ? GetLastTime() : GetFirstTime();
}

// Looks for the nearest keyframes holding id on each side of t and answers their indexes. With
// none earlier, before is 0; with none later, after is the last index, whose keyframe need not
// hold id, so callers read it through a method that copes with that. A key exactly at t fills both
// when exactCounts is set and is passed over otherwise.
void KeyFrameList::FindBracket(int32_t id, float t, bool exactCounts, int32_t& before, int32_t& after) const
{
    before = 0;
    after = Count();
    float beforeTime = 0.0f, afterTime = 1.0f;
    for (int32_t i = 1; i <= Count(); ++i) {
        const KeyFrame* key = mKeys[size_t(i - 1)];
        if (!key->HasParam(id))
            continue;
        const float k = key->GetTime();
        // Accepting equality lets the higher index win among holders at the same time, and lets a
        // key at exactly 1 count as after.
        if (t < k && k <= afterTime) {
            after = i;
            afterTime = k;
        } else if (t == k && exactCounts) {
            before = after = i;
            return;
        } else if (t > k && k >= beforeTime) {
            before = i;
            beforeTime = k;
        }
    }
}

bool KeyFrameList::KeyFrameHasParam(int32_t index, int32_t id) const
{
    const KeyFrame* key = GetKeyFrame(index);
    return key != nullptr && key->HasParam(id);
}

// An index outside the list, including 0 from a search that found nothing, also answers the
// parameter's default.
float KeyFrameList::GetValueOrDefault(int32_t index, int32_t id) const
{
    KeyFrame* key = GetKeyFrame(index);
    if (key != nullptr && key->HasParam(id))
        return key->GetFloatValue(id);
    return GetDefault(id);
}

int16_t KeyFrameList::GetInterpolationAt(int32_t index, int32_t id) const
{
    const KeyFrame* key = GetKeyFrame(index);
    return key != nullptr ? key->GetInterpolation(id) : int16_t(kInterpNone);
}

void KeyFrameList::SetInterpolationAtIndex(int32_t index, int32_t id, int16_t kind)
{
    if (KeyFrame* key = GetKeyFrame(index))
        key->SetInterpolation(id, kind);
}

int16_t KeyFrameList::GetInterpolationAtTime(int32_t id, float t) const
{
    return GetInterpolationAt(FindKeyFrameAtTime(t, 1), id);
}

float KeyFrameList::GetHandleAt(float t, int32_t id, int16_t index) const
{
    const KeyFrame* key = GetKeyFrame(FindKeyFrameAtTime(t, 1));
    return key != nullptr ? key->GetHandle(id, index) : 0.0f;
}

bool KeyFrameList::IsSelectedAtTime(float t) const
{
    const KeyFrame* key = GetKeyFrame(FindKeyFrameAtTime(t, 1));
    return key != nullptr && key->IsSelected();
}

// The answer is the index of the first selected keyframe, 0 for none, so it serves as both a test
// and a position.
int32_t KeyFrameList::HasSelection() const
{
    for (int32_t i = 1; i <= Count(); ++i) {
        if (mKeys[size_t(i - 1)]->IsSelected())
            return i;
    }
    return 0;
}

// ---- Values ----

void KeyFrameList::Evaluate(float t, int32_t id, ParamValue& result, float excludedTime, bool includeExcluded) const
{
    if (mKeys.empty())
        return;
    float first, last;
    GetTimeRange(first, last);
    // Times before the first or after the last keyframe are not extrapolated: the caller's result
    // stays as it came in. The range covers every keyframe, whether or not it holds id, and
    // includes the excluded one.
    if (t < first || t > last)
        return;
    const int16_t kind = GetDefaultInterpolation();
    // Both sides start as defaults placed at the ends of the range, for an id not held on one
    // side. With keys at 0, 0.5 and 1 of which only 0.5 holds id, t = 0.25 interpolates from the
    // default at 0 to the held value at 0.5.
    ParamValue previous(id, kind), next(id, kind);
    float previousTime = first, nextTime = last;
    for (const KeyFrame* key : mKeys) {
        const ParamValue* value = key->FindValue(id);
        if (value == nullptr)
            continue;
        const float k = key->GetTime();
        if (!includeExcluded && k == excludedTime)
            continue;
        if (t < k && k <= nextTime) {
            nextTime = k;
            next = *value;
        } else if (t == k) {
            // A holder exactly at t answers at once with its complete value, so its interpolation
            // and lock replace those in result too.
            result = *value;
            return;
        } else if (t > k && k >= previousTime) {
            previousTime = k;
            previous = *value;
        }
    }
    InterpolateParamValue(result, previous, previousTime, next, nextTime, t, GetFrameCount());
}

ParamValue KeyFrameList::GetCurrentParamValue(int32_t id)
{
    // The container's list runs the same test with its own track, so nested containers are
    // followed outwards until one has no container. Without links or a track the value comes from
    // this list.
    if (IsContainerParam(id) && sContainerList != nullptr && mTrack != nullptr) {
        if (KeyFrameList* container = sContainerList(mTrack))
            return container->GetCurrentParamValue(id);
    }
    ParamValue result(id, GetDefaultInterpolation());
    Evaluate(GetNow(), id, result, 0.0f, true);
    return result;
}

// Evaluates this list alone: unlike GetCurrentParamValue, it does not turn to a container. Outside
// the keyframes' range the answer is the parameter's default.
float KeyFrameList::GetValueAtTime(float t, int32_t id)
{
    ParamValue result(id, GetDefaultInterpolation());
    Evaluate(t, id, result, 0.0f, true);
    return result.GetFloatValue();
}

float KeyFrameList::GetValueNow(int32_t id)
{
    return GetValueAtTime(GetNow(), id);
}

// The current keyframe counts only while something is selected, though it need not be selected
// itself. A current index that names no keyframe falls back to the host's time.
float KeyFrameList::CurrentKeyTimeOrNow() const
{
    if (HasSelection() != 0) {
        if (const KeyFrame* current = GetKeyFrame(mCurrent))
            return current->GetTime();
    }
    return GetNow();
}

float KeyFrameList::GetDisplayValue(int32_t id)
{
    return ScaleToPixels(id, GetValueAtTime(CurrentKeyTimeOrNow(), id));
}

// Coordinates and distances are kept as fractions of the frame: 0.25 across a frame 720 wide gives
// 180. Other types pass through unchanged.
float KeyFrameList::ScaleToPixels(int32_t id, float value) const
{
    switch (GetType(id)) {
    case kParamHorzCoord:
    case kParamHorzDist:
        return value * GetHost()->GetFrameWidth();
    case kParamVertCoord:
    case kParamVertDist:
        return value * GetHost()->GetFrameHeight();
    default:
        return value;
    }
}

float KeyFrameList::GetParamDefault(int32_t id, bool toPixels) const
{
    return toPixels ? ScaleToPixels(id, GetDefault(id)) : GetDefault(id);
}

float KeyFrameList::GetParamMin(int32_t id, bool toPixels) const
{
    return toPixels ? ScaleToPixels(id, GetMin(id)) : GetMin(id);
}

float KeyFrameList::GetParamMax(int32_t id, bool toPixels) const
{
    return toPixels ? ScaleToPixels(id, GetMax(id)) : GetMax(id);
}

float KeyFrameList::GetParamDisplayMin(int32_t id, bool toPixels) const
{
    return toPixels ? ScaleToPixels(id, GetDisplayMin(id)) : GetDisplayMin(id);
}

float KeyFrameList::GetParamDisplayMax(int32_t id, bool toPixels) const
{
    return toPixels ? ScaleToPixels(id, GetDisplayMax(id)) : GetDisplayMax(id);
}

int32_t KeyFrameList::GetActionParam(int32_t id) const
{
    if (sActionParam == nullptr || mTrack == nullptr)
        return 0;
    return sActionParam(mTrack, id);
}

bool KeyFrameList::SetValueChecked(int32_t id, float value, float t)
{
    // Colours skip the range test because their float only carries the bits of a pixel word. The
    // test is a negated "inside", so NaN is refused as well, and it comes before EnsureKeyAt so
    // that a refused value adds no keyframe.
    if (GetType(id) != kParamColor && !(GetMin(id) <= value && value <= GetMax(id)))
        return false;
    KeyFrame* key = GetKeyFrame(EnsureKeyAt(id, t, GetDefaultInterpolation()));
    if (key == nullptr)
        return false;
    key->SetValue(id, FloatToBits(value));
    return true;
}

bool KeyFrameList::SetValueAtTime(int32_t id, float value, bool fromPixels, float t)
{
    // The limits checked later are in stored units, so pixels are turned into fractions first: 180
    // in a frame 720 wide becomes 0.25.
    if (fromPixels) {
        const uint8_t type = GetType(id);
        if (type == kParamHorzCoord || type == kParamHorzDist)
            value /= GetHost()->GetFrameWidth();
        else if (type == kParamVertCoord || type == kParamVertDist)
            value /= GetHost()->GetFrameHeight();
    }
    // This must be asked before the value is set, because setting adds id to the keyframe. The
    // answer is true only when the value was accepted and id was not held at t before.
    const bool heldBefore = KeyFrameHasParam(FindKeyFrameAtTime(t, 1), id);
    const bool taken = SetValueChecked(id, value, t);
    return !heldBefore && taken;
}

// Runs apply at the time of each selected keyframe, or once at the host's time when none is
// selected. The callback must not remove keyframes or move them in the array, since the loop walks
// by index.
template <typename Apply>
void KeyFrameList::ApplyOnSelection(Apply apply)
{
    if (HasSelection() == 0) {
        apply(GetNow());
        return;
    }
    // Index order; the keys exist at these times, so nothing is inserted while walking.
    for (int32_t i = 1; i <= Count(); ++i) {
        if (mKeys[size_t(i - 1)]->IsSelected())
            apply(mKeys[size_t(i - 1)]->GetTime());
    }
}

bool KeyFrameList::SetValueOnSelection(int32_t id, float value, bool fromPixels)
{
    bool answer = false;
    // Each call overwrites the answer, so the one returned belongs to the last selected keyframe
    // in index order.
    ApplyOnSelection([&](float t) { answer = SetValueAtTime(id, value, fromPixels, t); });
    return answer;
}

bool KeyFrameList::SetPairAtTime(int32_t idA, float valueA, int32_t idB, float valueB, float t)
{
    const int32_t k = FindKeyFrameAtTime(t, 1);
    // Read before either value is set, since setting would make both held. Holding just one of the
    // two at t still counts as not held.
    const bool heldBoth = KeyFrameHasParam(k, idA) && KeyFrameHasParam(k, idB);
    const bool takenA = SetValueChecked(idA, valueA, t);
    SetValueChecked(idB, valueB, t);
    return !heldBoth && takenA;
}

// Finds or adds the keyframe at t, makes sure it holds id, and answers its index. An id already
// held is left alone, kind included, so callers that want a certain kind must set it afterwards.
// With kind 0 the keyframe may be added but gets no value.
int32_t KeyFrameList::EnsureKeyAt(int32_t id, float t, int16_t kind)
{
    int32_t k = FindKeyFrameAtTime(t, 1);
    if (k == 0)
        k = AddKeyFrameAtTime(t);
    KeyFrame* key = GetKeyFrame(k);
    if (key == nullptr || key->HasParam(id))
        return k;
    key->SetInterpolation(id, kind);
    ParamValue* value = key->FindValue(id);
    if (value == nullptr)  // kind 0 adds nothing
        return k;
    // Evaluate may overwrite the complete value with a neighbour's or an interpolated one, so the
    // lock is saved here and put back with the wanted kind.
    const int16_t locked = value->GetLocked();
    // The new key takes the value (and handles) the animation had at its time.
    Evaluate(t, id, *value, key->GetTime(), false);
    value->SetLocked(locked);
    value->SetInterpolation(kind);
    return k;
}

int16_t KeyFrameList::GetCurrentInterpolation(int32_t id) const
{
    return GetInterpolationAtTime(id, CurrentKeyTimeOrNow());
}

void KeyFrameList::SetInterpolationAt(int32_t id, int16_t kind, float t)
{
    // EnsureKeyAt applies kind only to a value it adds, so the second call is what changes an id
    // that was already held.
    if (KeyFrame* key = GetKeyFrame(EnsureKeyAt(id, t, kind)))
        key->SetInterpolation(id, kind);
}

void KeyFrameList::SetInterpolationOnSelection(int32_t id, int16_t kind)
{
    ApplyOnSelection([&](float t) { SetInterpolationAt(id, kind, t); });
}

void KeyFrameList::SetLockedAt(int32_t id, bool locked, float t)
{
    if (KeyFrame* key = GetKeyFrame(EnsureKeyAt(id, t, GetDefaultInterpolation())))
        key->SetLocked(id, locked);
}

void KeyFrameList::SetLockedOnSelection(int32_t id, bool locked)
{
    ApplyOnSelection([&](float t) { SetLockedAt(id, locked, t); });
}

// The first source that exists answers: the current keyframe while something is selected, the
// keyframe at the host's time, the nearest earlier holder of id, and last the parameter's own lock
// flag.
bool KeyFrameList::IsLockedNow(int32_t id) const
{
    if (HasSelection() != 0) {
        if (const KeyFrame* current = GetKeyFrame(mCurrent))
            return current->IsLocked(id);
    }
    const float now = GetNow();
    if (const KeyFrame* atNow = GetKeyFrame(FindKeyFrameAtTime(now, 1)))
        return atNow->IsLocked(id);
    int32_t before, after;
    FindBracket(id, now, true, before, after);
    if (const KeyFrame* earlier = GetKeyFrame(before))
        return earlier->IsLocked(id);
    return GetLockFlag(id);
}

void KeyFrameList::SetPointHandleAt(float t, int16_t index, int32_t horzId, int32_t vertId, float horzCoordinate,
                                    float vertCoordinate, int16_t mode)
{
    // Handles belong to existing keys, so with no keyframe at t nothing happens; none is added,
    // unlike when setting a value.
    if (KeyFrame* key = GetKeyFrame(FindKeyFrameAtTime(t, 1)))
        key->SetPointHandle(index, horzId, vertId, horzCoordinate, vertCoordinate, mode);
}

void KeyFrameList::SetCurveHandleAt(float t, int32_t id, int16_t index, float timeCoordinate, float valueCoordinate,
                                    int16_t mode)
{
    if (KeyFrame* key = GetKeyFrame(FindKeyFrameAtTime(t, 1)))
        key->SetCurveHandle(id, index, timeCoordinate, valueCoordinate, mode);
}

void KeyFrameList::SmoothPointAt(int32_t horzId, int32_t vertId, float t)
{
    int32_t beforeH, afterH, beforeV, afterV;
    // A key at t is passed over, so the chord runs between its neighbours. Brackets and chord must
    // be worked out before EnsureKeyAt, which may insert a keyframe and shift the indexes.
    FindBracket(horzId, t, false, beforeH, afterH);
    FindBracket(vertId, t, false, beforeV, afterV);
    // The two coordinates may be held by different keyframes; the higher earlier index and the
    // lower later one give the tighter pair. A coordinate not held there counts with its default.
    const int32_t before = std::max(beforeH, beforeV);
    const int32_t after = std::min(afterH, afterV);
    const float chordH = GetValueOrDefault(after, horzId) - GetValueOrDefault(before, horzId);
    const float chordV = GetValueOrDefault(after, vertId) - GetValueOrDefault(before, vertId);
    EnsureKeyAt(horzId, t, kInterpEaseInOut);
    KeyFrame* key = GetKeyFrame(EnsureKeyAt(vertId, t, kInterpEaseInOut));
    if (key == nullptr)
        return;
    // Set again because EnsureKeyAt leaves the kind of an id that was already held.
    key->SetInterpolation(horzId, kInterpEaseInOut);
    key->SetInterpolation(vertId, kInterpEaseInOut);
    // The offset is a fifth of the chord: neighbours at 0.2 and 0.7 give a chord of 0.5 and an
    // offset of 0.1.
    key->SetMirroredHandle(horzId, kHandleValueAfter, 0.2f * chordH);
    key->SetMirroredHandle(vertId, kHandleValueAfter, 0.2f * chordV);
}

void KeyFrameList::SmoothPointOnSelection(int32_t horzId, int32_t vertId)
{
    ApplyOnSelection([&](float t) { SmoothPointAt(horzId, vertId, t); });
}

// ---- Keyframes ----

int32_t KeyFrameList::AddKeyFrameAtTime(float t)
{
    if (FindKeyFrameAtTime(t, 1) != 0)
        return 0;
    KeyFrame* key = new KeyFrame(GetHost());
    key->SetTime(HoldToUnit(t));
    // The new key goes next to the nearest one, on the side its time calls for. With keys at 0 and
    // 1, t = 0.3 finds index 1, which is earlier, so the key goes in at 2.
    int32_t index = FindNearest(t);
    if (index == 0)
        index = 1;
    else if (mKeys[size_t(index - 1)]->GetTime() < t)
        ++index;
    InsertAt(index, key);
    return index;
}

void KeyFrameList::DeleteAtTime(float t, int32_t id)
{
    const int32_t k = FindKeyFrameAtTime(t, 1);
    if (k == 0)
        return;
    if (id == kNoParam)
        RemoveAt(k);
    else
        mKeys[size_t(k - 1)]->SetInterpolation(id, kInterpNone);
}

void KeyFrameList::DeleteSelected(int32_t id)
{
    // Walking down from the end keeps the indexes still to be visited valid when RemoveAt closes a
    // gap.
    for (int32_t i = Count(); i >= 1; --i) {
        if (!mKeys[size_t(i - 1)]->IsSelected())
            continue;
        if (id == kNoParam)
            RemoveAt(i);
        else
            mKeys[size_t(i - 1)]->SetInterpolation(id, kInterpNone);
    }
}

void KeyFrameList::ResetToDefault()
{
    DeleteAll();
    // The key at 0 is inserted before the one at 1, so the list ends up in time order.
    AddKeyFrameAtTime(1.0f);
    AddKeyFrameAtTime(0.0f);
}

void KeyFrameList::ResetParam(int32_t id)
{
    if (id == kNoParam) {
        ResetToDefault();
        return;
    }
    for (KeyFrame* key : mKeys) {
        if (key->HasParam(id))
            key->SetInterpolation(id, kInterpNone);
    }
}

// Keeps the selected keyframes themselves: without an id they lose all their values, and with one
// a held value returns to its default but stays held. ResetParam instead removes the value, from
// every keyframe.
void KeyFrameList::ResetSelected(int32_t id)
{
    for (KeyFrame* key : mKeys) {
        if (!key->IsSelected())
            continue;
        if (id == kNoParam) {
            key->ClearValues();
        } else if (ParamValue* value = key->FindValue(id)) {
            *value = ParamValue(id, GetDefaultInterpolation());
        }
    }
}

void KeyFrameList::SelectAtTime(float t, bool extend)
{
    if (mKeys.empty())
        return;
    int32_t k = FindKeyFrameAtTime(t, 1);
    if (k == 0)
        k = FindNearest(t);
    if (!extend)
        DeselectAll();
    mKeys[size_t(k - 1)]->SetSelected(true);
    mCurrent = k;
}

void KeyFrameList::DeselectAll()
{
    for (KeyFrame* key : mKeys)
        key->SetSelected(false);
}

void KeyFrameList::MoveKeyTo(int32_t index, float t)
{
    KeyFrame* moving = GetKeyFrame(index);
    if (moving == nullptr)
        return;
    // Half a frame is the closest two keys may come: with 100 frames that is 0.005. The moving key
    // is compared too, so a shift smaller than this is also ignored.
    const float halfFrame = 0.5f / float(GetFrameCount());
    for (const KeyFrame* key : mKeys) {
        if (std::fabs(key->GetTime() - t) < halfFrame)
            return;
    }
    moving->SetTime(HoldToUnit(t));
}

void KeyFrameList::MoveSelected(float t, bool rescaleOthers, bool rescaleBothSides)
{
    const KeyFrame* current = GetKeyFrame(mCurrent);
    if (current == nullptr)
        return;
    // The time is copied before anything moves, because the current keyframe may be selected and
    // the scaling below needs its old place.
    const float c = current->GetTime();
    const float d = t - c;
    if (d == 0.0f)
        return;
    for (int32_t i = 1; i <= Count(); ++i) {
        if (mKeys[size_t(i - 1)]->IsSelected())
            MoveKeyTo(i, mKeys[size_t(i - 1)]->GetTime() + d);
    }
    if (!rescaleOthers)
        return;
    auto scaleBefore = [&](int32_t from, int32_t to) {
        // A current key at 0 has nothing before it to stretch.
        if (c == 0.0f)
            return;
        for (int32_t i = from; i <= to && i <= Count(); ++i) {
            const KeyFrame* key = mKeys[size_t(i - 1)];
            // Times before the current key shrink or grow in proportion to its distance from 0.
            // Moving it from 0.5 to 0.25 takes a key at 0.4 to 0.2. Selected keys have already
            // moved by the plain offset and are skipped.
            if (!key->IsSelected())
                MoveKeyTo(i, key->GetTime() * t / c);
        }
    };
    auto scaleAfter = [&](int32_t from) {
        // A current key at 1 has nothing after it to stretch.
        if (c == 1.0f)
            return;
        for (int32_t i = from; i <= Count(); ++i) {
            const KeyFrame* key = mKeys[size_t(i - 1)];
            // The same scaling measured from 1: moving the current key from 0.5 to 0.25 takes a
            // key at 0.8 to 1 - 0.2 * 0.75 / 0.5 = 0.7.
            if (!key->IsSelected())
                MoveKeyTo(i, 1.0f - (1.0f - key->GetTime()) * (1.0f - t) / (1.0f - c));
        }
    };
    // The side the current key moves towards is scaled in either case, the other only on request.
    // That first range includes the current key, so an unselected one lands on t through the
    // scaling itself.
    if (t < c) {
        scaleBefore(1, mCurrent);
        if (rescaleBothSides)
            scaleAfter(mCurrent + 1);
    } else {
        if (rescaleBothSides && c > 0.0f)
            scaleBefore(1, mCurrent - 1);
        scaleAfter(mCurrent);
    }
}
