// The root of one effect for one host call: owns the top track list, the effect's name and the
// media its channels use, shares the host's frame as its image, and reads and writes the settings
// blob that hosts keep and settings files hold.
//
// Blob top record (big-endian): int16 version (14); versions 11 and up: int32 duration in frames
// (halved when the host renders fields); versions 5 and up: name (length byte + characters); then
// the track-list record. Version 4 holds the oldest two-track record instead. Versions 1, 2, 3, 7
// and 13 are refused.
#pragma once
#include "engine/PixMapOwner.h"
#include "engine/RenderTreeNode.h"
#include "port/MacTypes.h"
#include "port/MemoryHandles.h"
#include <windows.h>

class BaseMedia;
class EditorHost;
class Stream;

// Replaces each of " * / : < > ? \ | in the name by a hyphen.
void SanitizeEffectName(StringPtr name);

class EffectContext : public PixMapOwner, public RenderTreeNode {
public:
    static constexpr int16_t kVersion = 14;
    static constexpr OSErr kRefusedVersionError = 5;
    static constexpr int32_t kViewId = 'Root';

    // The root context of a call. With load, the effect is read from the host's settings handle (a
    // read error becomes the host's pending error), or is the default effect when the host has none.
    EffectContext(EditorHost& host, bool load);
    // A secondary context of the same effect (the track clipboard's carrier): its tracks and media
    // belong to owner's effect; own empty track list, a copy of owner's name.
    explicit EffectContext(EffectContext& owner);
    // Replaces the track list by an empty one, deletes every media, then the list.
    ~EffectContext() override;

    // The blob's top record; errors stay in the stream's error word.
    static Stream& Write(Stream& stream, EffectContext& context);
    static Stream& Read(Stream& stream, EffectContext& context);
    // Reads the whole effect from the handle's bytes; the stream's error is not passed on.
    void ReadFromHandle(Handle data);
    // Writes the effect as a default-settings resource, which the engine does not keep.
    void WriteToHandle();
    // Saves the effect to a settings file: the file named after the effect when it exists and ask
    // is false, otherwise the one the user chooses in the settings folder; the effect then takes
    // the file's name. False when nothing was saved: cancelled, or the file could not be opened or
    // written (alert 1).
    bool SaveToFile(HWND owner, bool ask);
    // Versions 9 and below stored sphere tumble and spin and cylinder tumble with the other sign.
    static void UpgradeLegacyParams(EffectContext& context, int16_t version);

    // Empty track list, name "Untitled", one shape track per source (two at most); a two-source
    // render call gets the default transition animation.
    void ResetToDefault();

    StringPtr GetName() { return mName; }
    void SetName(ConstStr255Param name);  // copied, then sanitised

    // Clears the frame, renders the tracks, clamps to video levels when the user asks for it;
    // answers the host's pending error.
    int16_t Render(bool quiet);
    // The video-level clamp the render applies when the preferences ask for it (the filter
    // framework installs its own at load); null puts back the plain row-by-row one.
    typedef void (*VideoLevelClamp)(PixWorld* frame, Host* host);
    static void SetVideoLevelClamp(VideoLevelClamp clamp);
    // Opaque black with alpha 255 in a transition render, else 0 (filters start from transparent).
    void ClearFrame();

    // The media list: the head, each media linking to the next.
    BaseMedia* FirstMedia() const { return mMediaList; }
    BaseMedia* GetMediaList() const { return mMediaList; }
    // Makes the media the head; its link must already point at the current head ('asrt' otherwise).
    void LinkMedia(BaseMedia& media);
    // Replaces the track list by an empty one first, so no track still refers to a media.
    void DeleteMediaList();

    EditorHost& GetCallHost() const;

    // The top track list (both bases answer it).
    EffectTrackList* GetTrackList() override;

    // Node operations.
    int32_t GetViewPPobID() override { return kViewId; }
    void GetName(Str255 out) override;
    PixWorld* GetPixWorld() override;  // the host's frame world
    EffectTrackList* GetParentList() override;
    Stream& ReadStream(Stream& stream) override;
    Stream& WriteStream(Stream& stream) override;

    EffectContext(const EffectContext&) = delete;
    EffectContext& operator=(const EffectContext&) = delete;

private:
    void ShareHostFrame();

    BaseMedia* mMediaList = nullptr;
    Str255 mName = {0};
};
