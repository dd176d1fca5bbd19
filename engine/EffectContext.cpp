#include "engine/EffectContext.h"

#include "engine/BaseMedia.h"
#include "engine/EffectTrack.h"
#include "engine/EffectTrackList.h"
#include "engine/EngineConstants.h"
#include "engine/KeyFrame.h"
#include "engine/KeyFrameList.h"
#include "engine/ParamValue.h"
#include "base/Stream.h"
#include "port/LException.h"
#include "base/EditorHost.h"
#include "imaging/VideoLevels.h"
#include "base/EditorSeam.h"
#include "media/FileChooser.h"
#include "media/FileData.h"
#include "media/FileSpec.h"
#include "port/StringHelpers.h"

#include <climits>
#include <cstring>

namespace {

const int16_t kTrackNameList = 421;
const int16_t kUntitledItem = 9;
const int16_t kIncompatibleAlert = 5;
const int32_t kHandleGrowth = 512;

const int32_t kTumbleParam = 7;
const int32_t kSpinParam = 8;
const int8_t kSphereKind = 2;
const int8_t kCylinderKind = 3;

bool IsRefusedVersion(int16_t version)
{
    return version == 1 || version == 2 || version == 3 || version == 7 || version == 13;
}

void NegateParam(KeyFrameList& list, int32_t id)
{
    for (int32_t i = 1; i <= list.Count(); ++i) {
        KeyFrame* key = list.GetKeyFrame(i);
        // Straight on the value: a lock ring must not carry one negated value to its partners.
        // Negating a float flips its sign bit.
        ParamValue* value = key != nullptr ? key->FindValue(id) : nullptr;
        if (value != nullptr)
            value->SetValue(value->GetValue() ^ 0x80000000u);
    }
}

// Red, green and blue into 16..235 row by row; alpha stays.
void ClampRowsToVideoLevels(PixWorld* frame, Host*)
{
    for (int y = 0; y < frame->Height(); ++y) {
        RowPointer row;
        row.SetWorldRow(*frame, y);
        ClampToVideoLevels(row, frame->Width());
    }
}

EffectContext::VideoLevelClamp gVideoLevelClamp = ClampRowsToVideoLevels;

// Restores the cursor a set-up render replaced by the wait cursor, also when the render throws.
class WaitCursor {
public:
    explicit WaitCursor(bool show) : mShown(show)
    {
        if (mShown)
            mPrevious = SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)));
    }
    ~WaitCursor()
    {
        if (mShown)
            SetCursor(mPrevious);
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool mShown;
    HCURSOR mPrevious = nullptr;
};

// The host layer writes edited effects back to the host through this.
const bool gEffectWriterInstalled =
    (EditorHost::SetEffectWriter([](Stream& stream, EffectContext& effect) { EffectContext::Write(stream, effect); }),
     true);

}  // namespace

void SanitizeEffectName(StringPtr name)
{
    static const char kRefused[] = "\"*/:<>?\\|";
    for (int i = 1; i <= name[0]; ++i) {
        if (name[i] != 0 && std::strchr(kRefused, name[i]) != nullptr)
            name[i] = '-';
    }
}

EffectContext::EffectContext(EditorHost& host, bool load) : PixMapOwner(), RenderTreeNode()
{
    // The context is its own context: this also gives it an empty track list.
    SetOwner(this, &host);
    GetIndexedString(kTrackNameList, kUntitledItem, mName, 255);
    try {
        if (load) {
            Handle settings = host.GetSettingsHandle();
            if (settings != nullptr) {
                StreamInHandle<BigEndian> stream(settings);
                Read(stream, *this);
                if (stream.GetError() != noErr)
                    host.SetPendingError(stream.GetError());
            } else {
                ResetToDefault();
            }
        }
    } catch (...) {
        DeleteMediaList();
        throw;
    }
    ShareHostFrame();
    SetFlag(kExpanded, true);
}

EffectContext::EffectContext(EffectContext& owner)
    : PixMapOwner(static_cast<const ContextDependent&>(owner)), RenderTreeNode()
{
    SetName(owner.mName);
    ShareHostFrame();
}

EffectContext::~EffectContext()
{
    DeleteMediaList();
}

void EffectContext::ShareHostFrame()
{
    mImage = *GetCallHost().GetFrameWorld();
}

EditorHost& EffectContext::GetCallHost() const
{
    return *ThrowIfNil(GetEditorHost());
}

Stream& EffectContext::Write(Stream& stream, EffectContext& context)
{
    EditorHost& host = context.GetCallHost();
    int32_t duration = host.GetFrameCount();
    if (host.IsFieldRendering())
        duration /= 2;
    stream.WriteInt16(kVersion);
    stream.WriteInt32(duration);
    stream.WritePString(context.mName);
    EffectTrackList* list = context.GetTrackList();
    if (list != nullptr)
        list->WriteStream(stream);
    return stream;
}

Stream& EffectContext::Read(Stream& stream, EffectContext& context)
{
    EditorHost& host = context.GetCallHost();
    StreamVersionGuard guard(stream, kVersion);
    if (!guard.CheckAccepted(&context))
        return stream;
    const int16_t version = guard.GetVersion();
    if (IsRefusedVersion(version)) {
        // Refused like any other version the engine cannot read, so that a render call reports it
        // instead of answering success with an empty frame.
        host.ShowAlert(kIncompatibleAlert);
        stream.SetError(kRefusedVersionError);
        return stream;
    }
    if (version >= 11) {
        int32_t duration = 0;
        if (stream.ReadInt32(duration) != noErr)
            return stream;
        if (duration > 0) {
            if (host.IsFieldRendering())
                duration = duration > INT32_MAX / 2 ? INT32_MAX : duration * 2;
            host.SetDuration(duration);
        }
    }

    EffectTrackList* list = nullptr;
    if (version == 4) {
        list = new EffectTrackList(context, &context);
        try {
            list->CreateTrack(RenderTreeNode::kShapeScrap, 0, 1);
            list->CreateTrack(RenderTreeNode::kShapeScrap, 0, 2);
            list->ReadLegacySettings(stream);
        } catch (...) {
            delete list;
            throw;
        }
    } else {
        Str255 name = {0};
        if (stream.ReadPString(name) != noErr)
            return stream;
        list = new EffectTrackList(context, &context, &stream);
        context.SetName(name);
    }

    if (host.GetPendingError() == noErr) {
        context.SetTrackList(list);
        UpgradeLegacyParams(context, version);
    } else {
        delete list;
    }
    return stream;
}

void EffectContext::UpgradeLegacyParams(EffectContext& context, int16_t version)
{
    if (version > 9)
        return;
    EffectTrackList* list = context.GetTrackList();
    if (list == nullptr)
        return;
    for (int32_t i = 1; i <= list->Count(); ++i) {
        EffectTrack* track = dynamic_cast<EffectTrack*>(list->GetTrack(i));
        if (track == nullptr || track->GetKeyFrameList() == nullptr)
            continue;
        KeyFrameList& keys = *track->GetKeyFrameList();
        if (track->GetState() == kSphereKind) {
            NegateParam(keys, kTumbleParam);
            NegateParam(keys, kSpinParam);
        } else if (track->GetState() == kCylinderKind) {
            NegateParam(keys, kTumbleParam);
        }
    }
}

void EffectContext::ReadFromHandle(Handle data)
{
    StreamInHandle<BigEndian> stream(data);
    Read(stream, *this);
}

void EffectContext::WriteToHandle()
{
    // Default settings are not stored as a resource: the record is made and let go.
    Handle data = nullptr;
    {
        StreamOutHandle<BigEndian> stream(data, kHandleGrowth);
        Write(stream, *this);
    }
    if (data != nullptr)
        DisposeMemHandle(data);
}

bool EffectContext::SaveToFile(HWND owner, bool ask)
{
    const uint8_t kSettingsFolder = 1;
    const StChooserFolderKeeper folderBefore(kSettingsFolder);
    FileSpec file(mName);
    if (!file.Exists() || ask) {
        if (!file.ChooseSettingsToSave(owner, kSettingsFolder))
            return false;
    }
    // The file carries the name it is saved under; the effect keeps it only once the file is written.
    Str255 nameBefore;
    std::memmove(nameBefore, mName, size_t(mName[0]) + 1);
    Str255 name;
    file.GetFileName(name);
    SetName(name);
    // The whole effect is made before the file is touched: a failure on the way leaves the file
    // the user had as it was.
    Handle blob = nullptr;
    OSErr error = noErr;
    try {
        StreamOutHandle<BigEndian> stream(blob, kHandleGrowth);
        Write(stream, *this);
        error = stream.GetError();
    } catch (...) {
        error = ioErr;  // the effect could not be written out whole
    }
    if (error == noErr && blob == nullptr)
        error = memFullErr;
    // A write that fails, or comes up short, is no save: the user is told and the effect stays
    // marked as modified.
    if (error == noErr)
        error = ReplaceFileWithHandle(file, blob);
    if (blob != nullptr)
        DisposeMemHandle(blob);
    if (error != noErr) {
        // Nothing was saved there: the effect keeps its name, the next dialog the folder it had.
        SetName(nameBefore);
        folderBefore.Restore();
        ShowSettingsNotSaved(GetCallHost(), file);
        return false;
    }
    EditorSettingsModified = 0;
    return true;
}

void EffectContext::ResetToDefault()
{
    EditorHost& host = GetCallHost();
    EffectTrackList* list = GetTrackList();
    list->RemoveAll();
    // A new effect numbers its tracks from 1 again.
    ResetTrackNameCounters();
    GetIndexedString(kTrackNameList, kUntitledItem, mName, 255);
    const bool twoSources = host.GetSourceCount() > 1;
    list->CreateTrack(RenderTreeNode::kShapeScrap, 0, 1);
    if (twoSources)
        list->CreateTrack(RenderTreeNode::kShapeScrap, 0, 2);
    if (host.IsRenderCall() && twoSources)
        list->InitDefaultAnimation();
    else
        list->ResetAll();
}

void EffectContext::SetName(ConstStr255Param name)
{
    if (name == nullptr) {
        mName[0] = 0;
        return;
    }
    std::memmove(mName, name, size_t(name[0]) + 1);
    SanitizeEffectName(mName);
}

void EffectContext::ClearFrame()
{
    EditorHost& host = GetCallHost();
    PixWorld* frame = host.GetFrameWorld();
    if (!frame->HasPixels())
        return;
    const bool opaque = !host.IsSetupCall() && host.IsTransition();
    const uint32_t clear = (ColorBlack & 0x00FFFFFFu) | (opaque ? 0xFF000000u : 0u);
    Rect bounds;
    frame->GetBounds(&bounds);
    frame->FillRect(bounds, clear);
}

void EffectContext::SetVideoLevelClamp(VideoLevelClamp clamp)
{
    gVideoLevelClamp = clamp != nullptr ? clamp : ClampRowsToVideoLevels;
}

int16_t EffectContext::Render(bool quiet)
{
    EditorHost& host = GetCallHost();
    {
        WaitCursor cursor(!quiet && host.IsSetupCall());
        ClearFrame();
        RenderTracks();
        if (host.GetUserPrefs().colorSafeOutput != 0 && host.GetFrameWorld()->HasPixels())
            gVideoLevelClamp(host.GetFrameWorld(), &host);
    }
    return host.GetPendingError();
}

void EffectContext::LinkMedia(BaseMedia& media)
{
    if (media.GetNextMedia() != mMediaList)
        throw LException('asrt');
    mMediaList = &media;
}

void EffectContext::DeleteMediaList()
{
    // Tracks and channels refer to media: they go first.
    ResetTrackList();
    BaseMedia* media = mMediaList;
    mMediaList = nullptr;
    while (media != nullptr) {
        BaseMedia* next = media->GetNextMedia();
        delete media;
        media = next;
    }
}

EffectTrackList* EffectContext::GetTrackList()
{
    return PixMapOwner::GetTrackList();
}

void EffectContext::GetName(Str255 out)
{
    std::memmove(out, mName, size_t(mName[0]) + 1);
}

PixWorld* EffectContext::GetPixWorld()
{
    return GetCallHost().GetFrameWorld();
}

EffectTrackList* EffectContext::GetParentList()
{
    return GetTrackList();
}

Stream& EffectContext::ReadStream(Stream& stream)
{
    return Read(stream, *this);
}

Stream& EffectContext::WriteStream(Stream& stream)
{
    return Write(stream, *this);
}
