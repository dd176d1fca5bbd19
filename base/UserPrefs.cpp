#include "base/UserPrefs.h"
#include "base/Stream.h"
#include "port/XGWorld.h"
#include <algorithm>
#include <cstring>

UserPrefs::UserPrefs(const UserPrefs& other)
{
    *this = other;
}

UserPrefs& UserPrefs::operator=(const UserPrefs& other)
{
    if (this != &other) {
        std::vector<UserPrefsListener*> listeners;
        listeners.swap(mListeners);
        // Every member but the listener list is plain data.
        changed = other.changed;
        frameWidth = other.frameWidth;
        frameHeight = other.frameHeight;
        frameRate = other.frameRate;
        multiProcessor = other.multiProcessor;
        option7 = other.option7;
        draftRender = other.draftRender;
        useHostSettings = other.useHostSettings;
        colorSafeOutput = other.colorSafeOutput;
        option11 = other.option11;
        defaultInterpolation = other.defaultInterpolation;
        toggleInterpolation = other.toggleInterpolation;
        viewTime = other.viewTime;
        option14 = other.option14;
        option15 = other.option15;
        option16 = other.option16;
        option17 = other.option17;
        previewQuality = other.previewQuality;
        previewResolution = other.previewResolution;
        previewImage = other.previewImage;
        option21 = other.option21;
        option22 = other.option22;
        updateMonitor = other.updateMonitor;
        option24 = other.option24;
        snapToKeyFrames = other.snapToKeyFrames;
        conformTo4x3 = other.conformTo4x3;
        fastQuality = other.fastQuality;
        fastResolution = other.fastResolution;
        bestQuality = other.bestQuality;
        bestResolution = other.bestResolution;
        gridColumns = other.gridColumns;
        gridRows = other.gridRows;
        rememberWindows = other.rememberWindows;
        option34 = other.option34;
        playbackMode = other.playbackMode;
        forceUpdateWithOptionKey = other.forceUpdateWithOptionKey;
        showMaskTracks = other.showMaskTracks;
        showTransformTracks = other.showTransformTracks;
        option40 = other.option40;
        previewAt4x3 = other.previewAt4x3;
        std::memcpy(windowRects, other.windowRects, sizeof windowRects);
        mListeners.swap(listeners);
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
    for (UserPrefsListener* listener : listeners)
        listener->ListenToMessage(ChangedMessage, &item);
}

static_assert(UserPrefs::kMaxFrameWidth == XGWorld::kMaxWidth, "a frame row must fit an image row");

std::vector<int32_t> UserPrefs::ReplaceFrameSpecsOutOfRange()
{
    const UserPrefs defaults;
    std::vector<int32_t> items;
    if (!IsFrameWidthInRange(frameWidth)) {
        frameWidth = defaults.frameWidth;
        items.push_back(2);
    }
    if (!IsFrameHeightInRange(frameHeight)) {
        frameHeight = defaults.frameHeight;
        items.push_back(3);
    }
    if (!IsFrameRateInRange(frameRate)) {
        frameRate = defaults.frameRate;
        items.push_back(5);
    }
    return items;
}

void UserPrefs::AddListener(UserPrefsListener* listener)
{
    if (listener != nullptr && std::find(mListeners.begin(), mListeners.end(), listener) == mListeners.end())
        mListeners.push_back(listener);
}

void UserPrefs::RemoveListener(UserPrefsListener* listener)
{
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), listener), mListeners.end());
}

namespace {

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
    bool Ok() const { return ok; }

private:
    Stream& s;
    bool ok = true;
};

}  // namespace

void UserPrefs::WriteToStream(Stream& stream, UserPrefs& p)
{
    FieldWriter s(stream);
    s.I16(CurrentVersion);
    s.I16(p.frameWidth);
    s.I16(p.frameHeight);
    s.F32(p.frameRate);
    s.I16(p.defaultInterpolation);
    s.I16(p.viewTime);
    s.U8(p.multiProcessor);
    s.U8(p.option14);
    s.I16(p.previewQuality);
    s.I16(p.previewResolution);
    s.I16(p.option11);
    s.I16(p.previewImage);
    s.I16(p.option21);
    s.I16(p.option22);
    s.U8(p.updateMonitor);
    s.U8(p.draftRender);
    s.U8(p.useHostSettings);
    s.U8(p.option24);
    s.U8(p.snapToKeyFrames);
    s.U8(p.option7);
    s.U8(p.conformTo4x3);
    s.U8(p.rememberWindows);
    s.I16(p.fastQuality);
    s.I16(p.fastResolution);
    s.I16(p.bestQuality);
    s.I16(p.bestResolution);
    s.I16(p.gridColumns);
    s.I16(p.gridRows);
    s.U8(p.colorSafeOutput);
    s.U8(p.option17);
    s.U8(p.option15);
    s.U8(p.option16);
    s.U8(p.option34);
    s.U8(p.playbackMode);
    s.U8(p.forceUpdateWithOptionKey);
    s.U8(p.showTransformTracks);
    s.U8(p.showMaskTracks);
    s.I16(p.toggleInterpolation);
    s.U8(p.option40);
    // Only exactly 1 is stored as set, as the record has always been written.
    s.U8(p.previewAt4x3 == 1 ? 1 : 0);
    for (const Rect& r : p.windowRects) {
        s.I16(r.left);
        s.I16(r.top);
        s.I16(r.right);
        s.I16(r.bottom);
    }
}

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
    s.I16(p.frameWidth);
    s.I16(p.frameHeight);
    s.F32(p.frameRate);
    s.I16(p.defaultInterpolation);
    s.I16(p.viewTime);
    s.U8(p.multiProcessor);
    s.U8(p.option14);
    s.I16(p.previewQuality);
    s.I16(p.previewResolution);
    if (v >= 5)
        s.I16(p.option11);
    s.I16(p.previewImage);
    s.I16(p.option21);
    s.I16(p.option22);
    s.U8(p.updateMonitor);
    s.U8(p.draftRender);
    s.U8(p.useHostSettings);
    if (v >= 2)
        s.U8(p.option24);
    if (v >= 3)
        s.U8(p.snapToKeyFrames);
    if (v >= 4)
        s.U8(p.option7);
    if (v >= 5) {
        s.U8(p.conformTo4x3);
        s.U8(p.rememberWindows);
        s.I16(p.fastQuality);
        s.I16(p.fastResolution);
        s.I16(p.bestQuality);
        s.I16(p.bestResolution);
        s.I16(p.gridColumns);
        s.I16(p.gridRows);
    }
    if (v >= 6)
        s.U8(p.colorSafeOutput);
    if (v >= 7) {
        s.U8(p.option17);
        s.U8(p.option15);
        s.U8(p.option16);
    }
    if (v >= 7 && v <= 9) {
        float dropped = 0;
        s.F32(dropped);
    }
    if (v >= 8)
        s.U8(p.option34);
    if (v >= 9) {
        s.U8(p.playbackMode);
        s.U8(p.forceUpdateWithOptionKey);
        s.U8(p.showTransformTracks);
        s.U8(p.showMaskTracks);
        s.I16(p.toggleInterpolation);
    }
    if (v >= 10)
        s.U8(p.option40);
    if (v >= 11) {
        uint8_t at4x3 = 0;
        s.U8(at4x3);
        if (s.Ok())
            p.previewAt4x3 = at4x3 != 0 ? 1 : 0;
    }
    if (v >= 12)
        for (Rect& r : p.windowRects) {
            s.I16(r.left);
            s.I16(r.top);
            s.I16(r.right);
            s.I16(r.bottom);
        }
}
