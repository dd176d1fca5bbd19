#include "engine/MediaFactory.h"
#include "engine/FileBasedMedia.h"
#include "engine/HostMedia.h"
#include "engine/MovieFileMedia.h"
#include "engine/SolidColorMedia.h"
#include "base/Stream.h"
#include "engine/VectorFileMedia.h"
#include "engine/EffectContext.h"

BaseMedia* NewMediaOfType(const ContextDependent& owner, uint8_t t, uint8_t a)
{
    switch (t) {
    case BaseMedia::kMovieFile:
        return new MovieFileMedia(owner);
    case BaseMedia::kStillPicture:
        return new FileBasedMedia(owner, BaseMedia::kStillPicture);
    case BaseMedia::kSolidColor:
        return new SolidColorMedia(owner);
    case BaseMedia::kVectorFile:
        // Saved by the editor's media actions: it must read back as what was written, or its record
        // would be taken for a host input's and the rest of the effect read out of step.
        return new VectorFileMedia(owner);
    default:
        return new HostMedia(owner, int16_t(t - BaseMedia::kHostInput), a);
    }
}

BaseMedia* ReadMedia(const ContextDependent& owner, Stream& stream)
{
    if (stream.GetError() != noErr)
        return nullptr;
    uint8_t t = 0;
    if (stream.ReadUInt8(t) != noErr)
        return nullptr;
    BaseMedia* m = NewMediaOfType(owner, t, 0);
    try {
        m->Read(stream);
    } catch (...) {
        delete m;
        throw;
    }
    return InternMedia(m);
}

BaseMedia* FindEqualMedia(BaseMedia* m)
{
    if (m == nullptr || m->GetContext() == nullptr)
        return nullptr;
    for (BaseMedia* r = m->GetContext()->FirstMedia(); r != nullptr; r = r->GetNextMedia()) {
        if (r == m || r->IsSameSource(m))
            return r;
    }
    return nullptr;
}

BaseMedia* InternMedia(BaseMedia* m)
{
    if (m == nullptr)
        return nullptr;
    // The last media of the list links nowhere but is registered all the same: it must never be
    // taken for a new one and deleted while the list still holds it.
    if (m->IsRegistered())
        return m;
    BaseMedia* r = FindEqualMedia(m);
    if (r == nullptr) {
        EffectContext* context = m->GetContext();
        m->SetNextMedia(context->FirstMedia());
        context->LinkMedia(*m);
        return m;
    }
    if (r == m)
        return m;
    if (m->GetUseCount() == 0)
        delete m;
    return r;
}

void MarkUsedHostInputs(EffectContext* context, uint8_t* used, int32_t count)
{
    if (used == nullptr || count <= 0)
        return;
    for (int32_t i = 0; i < count; ++i)
        used[i] = 0;
    if (context == nullptr)
        return;
    for (BaseMedia* m = context->FirstMedia(); m != nullptr; m = m->GetNextMedia()) {
        HostMedia* host = dynamic_cast<HostMedia*>(m);
        if (host != nullptr && host->GetUseCount() > 0 && host->GetInput() >= 0 && host->GetInput() < count)
            used[host->GetInput()] = 1;
    }
}
