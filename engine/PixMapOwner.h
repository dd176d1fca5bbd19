// Base of everything that owns an image and a list of tracks rendered into it: the effect context,
// channels, mask channels, media and shapes.
#pragma once
#include "engine/ContextDependent.h"
#include "imaging/PixWorld.h"

class EffectContext;
class EffectTrackList;
class Host;

class PixMapOwner : public ContextDependent {
public:
    // No context and no track list until SetContext.
    PixMapOwner();
    // Image empty; a new empty track list for the context with this object as its image owner. A
    // null context throws 'nilP'.
    explicit PixMapOwner(EffectContext* context);
    // The same, with the host and context of another object of the effect.
    explicit PixMapOwner(const ContextDependent& owner);
    // Deletes the track list, then the image (and its own pixels).
    ~PixMapOwner() override;
    PixMapOwner(const PixMapOwner&) = delete;
    PixMapOwner& operator=(const PixMapOwner&) = delete;

    // Moves the object to another context: frees the image's pixels and replaces the track list by a
    // new empty one for that context.
    void SetOwner(EffectContext* context, Host* editorHost) override;
    void SetContext(EffectContext* context, Host* editorHost) { SetOwner(context, editorHost); }

    // The track list renders into the image, last track first; nothing while the image has no pixels.
    virtual void RenderTracks();
    virtual PixWorld* GetPixWorld();

    // Scratch images keep their pixels only while the editor is open.
    void ReleasePixelsUnlessKept();
    // Deletes the track list and makes a new empty one for the same context and owner.
    void ResetTrackList();
    // Deletes the current list and takes ownership of the given one.
    void SetTrackList(EffectTrackList* list);
    EffectTrackList* GetTrackList() const { return mTrackList; }
    PixWorld& GetImage() { return mImage; }
    const PixWorld& GetImage() const { return mImage; }

protected:
    void MakeTrackList();

    PixWorld mImage;
    EffectTrackList* mTrackList = nullptr;
};
