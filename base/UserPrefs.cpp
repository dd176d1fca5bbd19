/*
 * Drives the defaults, copying, range repair and stream form of the preferences from one table,
 * kPrefs, whose entries reach their fields through member pointers. The constructor lays down the
 * defaults, so reading an older record into a fresh object leaves the fields that record lacks at
 * them. Reading neither checks ranges nor tells listeners: ReplaceFrameSpecsOutOfRange and
 * MarkChanged do that when the caller asks. The window rectangles have no member pointer and are
 * handled by name wherever they are copied or streamed.
 */
#include "base/UserPrefs.h"
#include "base/Stream.h"
#include "port/XGWorld.h"
#include <algorithm>
#include <cstring>

namespace {

// Selects the stream transfer, while the member pointer selects the field: Flag shares the uint8_t
// pointer with UInt8 but is normalised on the way.
enum class Kind : uint8_t {
    Int16,
    UInt8,
    Float32,
    Flag,     // a byte read as 1 when non-zero and written as 1 only when exactly 1
    Rects,    // the window rectangles, four int16 each
    Dropped,  // a float some versions carry and nothing keeps
};

// One stored preference, in stream order: the versions that carry it, its default and, for the
// frame specs, the range a render trusts and the change item told when a default replaces it.
struct Pref {
    const char* name;
    Kind kind;
    // Both ends are inclusive: from 7 until 9 means versions 7, 8 and 9 carry the entry.
    int16_t from;
    int16_t until;
    // At most one of these three is set, and the loops pick the field's type by the one that is
    // not null. Entries with none are passed over by the defaults, the copy and the range repair.
    int16_t UserPrefs::*i16;
    uint8_t UserPrefs::*u8;
    float UserPrefs::*f32;
    // A double holds every int16_t, uint8_t and float exactly, so one column serves all three
    // types and the cast back loses nothing.
    double defaultValue;
    double min;
    double max;
    int32_t item;
};

// Entries ending here stay current when CurrentVersion is raised; an entry with a fixed end drops
// out of later records.
constexpr int16_t kLast = UserPrefs::CurrentVersion;

// The default range of 0 to -1 is empty, which HasRange takes as no range at all.
constexpr Pref I16(const char* name, int16_t UserPrefs::*field, int16_t from, double def,
                   double min = 0, double max = -1, int32_t item = 0)
{
    return {name, Kind::Int16, from, kLast, field, nullptr, nullptr, def, min, max, item};
}

constexpr Pref U8(const char* name, uint8_t UserPrefs::*field, int16_t from, double def, Kind kind = Kind::UInt8)
{
    return {name, kind, from, kLast, nullptr, field, nullptr, def, 0, -1, 0};
}

constexpr Pref F32(const char* name, float UserPrefs::*field, int16_t from, double def, double min, double max,
                   int32_t item)
{
    return {name, Kind::Float32, from, kLast, nullptr, nullptr, field, def, min, max, item};
}

// The order here is the byte order of the record, so moving an entry breaks records already
// stored. Later entries may stand between older ones: a version 4 record goes from
// previewResolution straight to previewImage, because option11 starts at 5. By this table a
// version 1 record takes 29 bytes and a version 12 record 85.
constexpr Pref kPrefs[] = {
    I16("frameWidth", &UserPrefs::frameWidth, 1, 640, UserPrefs::kMinFrameSize, UserPrefs::kMaxFrameWidth, 2),
    I16("frameHeight", &UserPrefs::frameHeight, 1, 480, UserPrefs::kMinFrameSize, UserPrefs::kMaxFrameHeight, 3),
    F32("frameRate", &UserPrefs::frameRate, 1, 29.97f, UserPrefs::kMinFrameRate, UserPrefs::kMaxFrameRate, 5),
    I16("defaultInterpolation", &UserPrefs::defaultInterpolation, 1, 5),
    I16("viewTime", &UserPrefs::viewTime, 1, 0),
    U8("multiProcessor", &UserPrefs::multiProcessor, 1, 1),
    U8("option14", &UserPrefs::option14, 1, 0),
    I16("previewQuality", &UserPrefs::previewQuality, 1, 1),
    I16("previewResolution", &UserPrefs::previewResolution, 1, 4),
    I16("option11", &UserPrefs::option11, 5, 3),
    I16("previewImage", &UserPrefs::previewImage, 1, 1),
    I16("option21", &UserPrefs::option21, 1, 0),
    I16("option22", &UserPrefs::option22, 1, 0),
    U8("updateMonitor", &UserPrefs::updateMonitor, 1, 0),
    U8("draftRender", &UserPrefs::draftRender, 1, 0),
    U8("useHostSettings", &UserPrefs::useHostSettings, 1, 1),
    U8("option24", &UserPrefs::option24, 2, 0),
    U8("snapToKeyFrames", &UserPrefs::snapToKeyFrames, 3, 1),
    U8("option7", &UserPrefs::option7, 4, 0),
    U8("conformTo4x3", &UserPrefs::conformTo4x3, 5, 1),
    U8("rememberWindows", &UserPrefs::rememberWindows, 5, 0),
    I16("fastQuality", &UserPrefs::fastQuality, 5, 1),
    I16("fastResolution", &UserPrefs::fastResolution, 5, 2),
    I16("bestQuality", &UserPrefs::bestQuality, 5, 2),
    I16("bestResolution", &UserPrefs::bestResolution, 5, 1),
    I16("gridColumns", &UserPrefs::gridColumns, 5, 8),
    I16("gridRows", &UserPrefs::gridRows, 5, 6),
    U8("colorSafeOutput", &UserPrefs::colorSafeOutput, 6, 0),
    U8("option17", &UserPrefs::option17, 7, 1),
    U8("option15", &UserPrefs::option15, 7, 1),
    U8("option16", &UserPrefs::option16, 7, 1),
    {"dropped", Kind::Dropped, 7, 9, nullptr, nullptr, nullptr, 0, 0, -1, 0},
    U8("option34", &UserPrefs::option34, 8, 1),
    U8("playbackMode", &UserPrefs::playbackMode, 9, 2),
    U8("forceUpdateWithOptionKey", &UserPrefs::forceUpdateWithOptionKey, 9, 0),
    U8("showTransformTracks", &UserPrefs::showTransformTracks, 9, 1),
    U8("showMaskTracks", &UserPrefs::showMaskTracks, 9, 1),
    I16("toggleInterpolation", &UserPrefs::toggleInterpolation, 9, 4),
    U8("option40", &UserPrefs::option40, 10, 0),
    U8("previewAt4x3", &UserPrefs::previewAt4x3, 11, 1, Kind::Flag),
    {"windowRects", Kind::Rects, 12, kLast, nullptr, nullptr, nullptr, 0, 0, -1, 0},
};

bool HasRange(const Pref& pref)
{
    return pref.min <= pref.max;
}

// False for NaN too.
bool InRange(const Pref& pref, double value)
{
    return value >= pref.min && value <= pref.max;
}

// Field transfers that stop at the first failure, so the error word keeps the failing transfer's
// result: a later, smaller transfer could otherwise still succeed and clear it, and a cut record
// would pass for a whole one.
class FieldWriter {
public:
    explicit FieldWriter(Stream& stream) : s(stream) {}
    void I16(int16_t v) { if (ok) ok = s.WriteInt16(v) == noErr; }
    void U8(uint8_t v) { if (ok) ok = s.WriteUInt8(v) == noErr; }
    void F32(float v) { if (ok) ok = s.WriteFloat(v) == noErr; }

private:
    Stream& s;
    bool ok = true;
};

class FieldReader {
public:
    explicit FieldReader(Stream& stream) : s(stream) {}
    void I16(int16_t& v) { if (ok) ok = s.ReadInt16(v) == noErr; }
    void U8(uint8_t& v) { if (ok) ok = s.ReadUInt8(v) == noErr; }
    void F32(float& v) { if (ok) ok = s.ReadFloat(v) == noErr; }
    // Lets a caller that reads into a local variable tell a value that arrived from one left at
    // its initial value.
    bool Ok() const { return ok; }

private:
    Stream& s;
    bool ok = true;
};

}  // namespace

UserPrefs::UserPrefs()
{
    // The scalar fields have no initialiser in the class, so one without a table entry would stay
    // indeterminate. The rectangles and the changed flag have their own.
    for (const Pref& pref : kPrefs) {
        if (pref.i16)
            this->*pref.i16 = static_cast<int16_t>(pref.defaultValue);
        else if (pref.u8)
            this->*pref.u8 = static_cast<uint8_t>(pref.defaultValue);
        else if (pref.f32)
            this->*pref.f32 = static_cast<float>(pref.defaultValue);
    }
}

// The defaults come first, then the assignment overwrites them; the new record starts with no
// listeners.
UserPrefs::UserPrefs(const UserPrefs& other) : UserPrefs()
{
    *this = other;
}

UserPrefs& UserPrefs::operator=(const UserPrefs& other)
{
    // On self-assignment memcpy would get the same block as source and target, which it does not
    // allow.
    if (this != &other) {
        // Every member but the listener list, which stays with its record.
        changed = other.changed;
        for (const Pref& pref : kPrefs) {
            if (pref.i16)
                this->*pref.i16 = other.*pref.i16;
            else if (pref.u8)
                this->*pref.u8 = other.*pref.u8;
            else if (pref.f32)
                this->*pref.f32 = other.*pref.f32;
        }
        std::memcpy(windowRects, other.windowRects, sizeof windowRects);
    }
    return *this;
}

UserPrefs::~UserPrefs() = default;

void UserPrefs::MarkChanged(bool isChanged, int32_t item)
{
    changed = isChanged ? 1 : 0;
    if (!isChanged)
        return;
    // A copy, so that a listener may unregister while being told.
    std::vector<UserPrefsListener*> listeners = mListeners;
    // A listener added during this round first hears of the next change, and one removed during it
    // is still called. All get a pointer to the same local item, valid only during the call.
    for (UserPrefsListener* listener : listeners)
        listener->ListenToMessage(ChangedMessage, &item);
}

static_assert(UserPrefs::kMaxFrameWidth == XGWorld::kMaxWidth, "a frame row must fit an image row");

std::vector<int32_t> UserPrefs::ReplaceFrameSpecsOutOfRange()
{
    std::vector<int32_t> items;
    for (const Pref& pref : kPrefs) {
        // Without this skip, a field with the empty range would fail InRange at any value and be
        // reset.
        if (!HasRange(pref))
            continue;
        // A frameWidth of 9000 exceeds 8191 (0x7FFF / 4), so it becomes 640 and item 2 is
        // reported. A NaN frameRate likewise becomes 29.97 and reports item 5.
        if (pref.i16 && !InRange(pref, this->*pref.i16)) {
            this->*pref.i16 = static_cast<int16_t>(pref.defaultValue);
            items.push_back(pref.item);
        } else if (pref.f32 && !InRange(pref, this->*pref.f32)) {
            this->*pref.f32 = static_cast<float>(pref.defaultValue);
            items.push_back(pref.item);
        }
    }
    return items;
}

void UserPrefs::AddListener(UserPrefsListener* listener)
{
    // The list holds plain pointers it does not own, so a listener must be removed before it is
    // destroyed.
    if (listener != nullptr && std::find(mListeners.begin(), mListeners.end(), listener) == mListeners.end())
        mListeners.push_back(listener);
}

void UserPrefs::RemoveListener(UserPrefsListener* listener)
{
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), listener), mListeners.end());
}

void UserPrefs::WriteToStream(Stream& stream, UserPrefs& p)
{
    FieldWriter s(stream);
    s.I16(CurrentVersion);
    for (const Pref& pref : kPrefs) {
        // The dropped float ended with version 9 and is left out here. The start version needs no
        // test, as no entry starts after the current version.
        if (pref.until < CurrentVersion)
            continue;
        switch (pref.kind) {
        case Kind::Int16: s.I16(p.*pref.i16); break;
        case Kind::UInt8: s.U8(p.*pref.u8); break;
        case Kind::Float32: s.F32(p.*pref.f32); break;
        // Only exactly 1 is stored as set, as the record has always been written.
        case Kind::Flag: s.U8(p.*pref.u8 == 1 ? 1 : 0); break;
        case Kind::Dropped: s.F32(0); break;
        case Kind::Rects:
            // Written member by member, so each number gets the stream's byte order and the
            // sequence left, top, right, bottom does not depend on the layout of Rect.
            for (const Rect& r : p.windowRects) {
                s.I16(r.left);
                s.I16(r.top);
                s.I16(r.right);
                s.I16(r.bottom);
            }
            break;
        }
    }
}

// A record cut midway leaves the fields read before the cut changed and the others as they were,
// so the caller must check the stream's error before relying on the result.
void UserPrefs::ReadFromStream(Stream& stream, UserPrefs& p)
{
    int16_t v = 0;
    if (stream.ReadInt16(v) != noErr)
        return;
    if (v < 1 || v > CurrentVersion) {
        stream.SetError(ioErr);
        return;
    }
    FieldReader s(stream);
    for (const Pref& pref : kPrefs) {
        // A version 8 record, for example, includes the dropped float and option34 but ends before
        // playbackMode.
        if (v < pref.from || v > pref.until)
            continue;
        switch (pref.kind) {
        case Kind::Int16: s.I16(p.*pref.i16); break;
        case Kind::UInt8: s.U8(p.*pref.u8); break;
        case Kind::Float32: s.F32(p.*pref.f32); break;
        case Kind::Flag: {
            uint8_t flag = 0;
            s.U8(flag);
            // After a failure flag is still 0, and storing it would clear a preference that was
            // never read.
            if (s.Ok())
                p.*pref.u8 = flag != 0 ? 1 : 0;
            break;
        }
        // The four bytes must be consumed, or option34 in a version 8 record would be read from
        // the middle of this float.
        case Kind::Dropped: {
            float dropped = 0;
            s.F32(dropped);
            break;
        }
        case Kind::Rects:
            for (Rect& r : p.windowRects) {
                s.I16(r.left);
                s.I16(r.top);
                s.I16(r.right);
                s.I16(r.bottom);
            }
            break;
        }
    }
}
