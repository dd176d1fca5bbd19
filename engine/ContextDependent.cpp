#include "engine/ContextDependent.h"
#include "hosts/Host.h"

ContextDependent::ContextDependent(const ContextDependent* from, EffectContext* context)
    : HostDependent(from->GetHost()), mContext(context)
{
}

ContextDependent::ContextDependent(const ContextDependent& d)
    : HostDependent(d.GetHost()), mContext(ThrowIfNil(d.mContext))
{
}

ContextDependent::~ContextDependent() = default;

namespace {

// Hosts that keep no effect-defined length or time cursor refuse them.
template <class H>
auto CallSetDuration(H* host, int32_t frames, int) -> decltype(bool(host->SetDuration(frames)))
{
    return host->SetDuration(frames);
}

template <class H>
bool CallSetDuration(H*, int32_t, long)
{
    return false;
}

template <class H>
auto CallSetCurrentFrame(H* host, int32_t frame, bool move, int) -> decltype(host->SetCurrentFrame(frame, move), void())
{
    host->SetCurrentFrame(frame, move);
}

template <class H>
void CallSetCurrentFrame(H*, int32_t, bool, long)
{
}

}  // namespace

bool ContextDependent::SetDuration(int32_t frames)
{
    return CallSetDuration(ThrowIfNil(GetHost()), frames, 0);
}

void ContextDependent::SetCurrentFrame(int32_t frame, bool moveHostCursor)
{
    CallSetCurrentFrame(ThrowIfNil(GetHost()), frame, moveHostCursor, 0);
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
