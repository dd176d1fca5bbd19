/*
 * Ties an object to its effect context and host, and passes requests such as duration, current
 * frame and alerts on to that host.
 */
#include "engine/ContextDependent.h"
#include "base/EditorHost.h"
#include "engine/EffectContext.h"

// The base is initialised before mContext, so the null check stands in its argument, ahead of the
// GetHost call.
ContextDependent::ContextDependent(EffectContext* context)
    : HostDependent(ThrowIfNil(context)->GetHost()), mContext(context)
{
}

// The new object shares the host and context of d; a source without a context throws.
ContextDependent::ContextDependent(const ContextDependent& d)
    : HostDependent(d.GetHost()), mContext(ThrowIfNil(d.mContext))
{
}

ContextDependent::~ContextDependent() = default;

bool ContextDependent::SetDuration(int32_t frames)
{
    return ThrowIfNil(GetHost())->SetDuration(frames);
}

void ContextDependent::SetCurrentFrame(int32_t frame, bool moveHostCursor)
{
    ThrowIfNil(GetHost())->SetCurrentFrame(frame, moveHostCursor);
}

void ContextDependent::SetOwner(EffectContext* context, Host* editorHost)
{
    SetHost(editorHost);
    mContext = ThrowIfNil(context);
}

void ContextDependent::ShowAlert(int16_t item) const
{
    ShowHostAlert(GetHost(), item);
}

EditorHost* ContextDependent::GetEditorHost() const
{
    // Every host class of a call derives from EditorHost.
    return static_cast<EditorHost*>(GetHost());
}

EffectTrackList* ContextDependent::GetContextTrackList() const
{
    return ThrowIfNil(mContext)->GetTrackList();
}

void ContextDependent::ShowAlertWithCaption(int16_t item, ConstStr255Param caption) const
{
    ThrowIfNil(GetEditorHost())->ShowAlertWithCaption(item, caption);
}
