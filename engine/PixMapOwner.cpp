/*
 * Couples an image with the heap-allocated track list that renders into it. Construction with a
 * context, a change of owner and a reset end in MakeTrackList, which binds an empty list to this
 * object. MakeTrackList only overwrites the pointer, so the old list must be deleted first.
 */
#include "engine/PixMapOwner.h"
#include "engine/EffectTrackList.h"
#include "base/EditorHost.h"
#include "imaging/KeptPixels.h"

PixMapOwner::PixMapOwner() = default;

PixMapOwner::PixMapOwner(EffectContext* context) : ContextDependent(context)
{
    MakeTrackList();
}

PixMapOwner::PixMapOwner(const ContextDependent& owner) : ContextDependent(owner)
{
    MakeTrackList();
}

PixMapOwner::~PixMapOwner()
{
    delete mTrackList;
    mTrackList = nullptr;
}

void PixMapOwner::MakeTrackList()
{
    mTrackList = new EffectTrackList(*this, this);
}

void PixMapOwner::SetOwner(EffectContext* context, Host* editorHost)
{
    ContextDependent::SetOwner(context, editorHost);
    mImage.DisposePixels();
    EffectTrackList* old = mTrackList;
    // Cleared before the delete, so nothing reached from the list's destructor can find a
    // half-destroyed list here.
    mTrackList = nullptr;
    delete old;
    MakeTrackList();
}

void PixMapOwner::RenderTracks()
{
    if (mImage.HasPixels() && mTrackList != nullptr)
        mTrackList->RenderFrame();
}

PixWorld* PixMapOwner::GetPixWorld()
{
    return &mImage;
}

void PixMapOwner::ReleasePixelsUnlessKept()
{
    EditorHost* host = GetEditorHost();
    if (host == nullptr || !host->IsSetupCall())
        GiveBackKeptPixels(mImage);
}

void PixMapOwner::ResetTrackList()
{
    EffectTrackList* old = mTrackList;
    mTrackList = nullptr;
    delete old;
    MakeTrackList();
}

void PixMapOwner::SetTrackList(EffectTrackList* list)
{
    // Without this test the delete below would free the very list just stored.
    if (list == mTrackList)
        return;
    EffectTrackList* old = mTrackList;
    mTrackList = list;
    delete old;
}
