/*
 * Turns the host's record, and the pixel records behind its frame handles, into plain structures
 * the shell can use. ReadHostCall copies the effect or filter layout into one HostCall,
 * FetchHostFrame uses the callback kept there to ask for a frame, and ReadHostPixels checks a
 * frame handle before its pixels are touched. Failure comes back as false or null.
 */
#include "keying/shell/HostCall.h"

namespace keying {

bool ReadHostCall(void* hostRecordHandle, bool filterRecord, HostCall& out)
{
    out = HostCall();
    if (hostRecordHandle == nullptr)
        return false;
    if (filterRecord) {
        PrFilterRecord* r = *static_cast<PrFilterRecord**>(hostRecordHandle);
        if (r == nullptr)
            return false;
        // The slot's address is kept rather than the handle in it, so a handle stored through it
        // lands in the host's record.
        out.settingsSlot = &r->settings;
        out.source1 = r->source;
        out.destination = r->destination;
        out.frameCount = r->total;
        out.privateData = r->privateData;
        out.filterFetch = r->frameProc;
        out.utilities = r->utilities;
    } else {
        PrEffectRecord* r = *static_cast<PrEffectRecord**>(hostRecordHandle);
        if (r == nullptr)
            return false;
        out.settingsSlot = &r->settings;
        out.source1 = r->source1;
        out.source2 = r->source2;
        out.destination = r->destination;
        out.frameCount = r->total;
        out.swapSources = r->swapSources != 0;
        out.privateData = r->privateData;
        out.effectFetch = r->frameProc;
        out.utilities = r->utilities;
    }
    return true;
}

bool ReadHostPixels(PrFrameBufferHandle handle, HostPixels& out)
{
    out = HostPixels();
    if (handle == nullptr || *handle == nullptr)
        return false;
    PrFrameBufferRecord* r = *handle;
    // Only the low 16 bits count, as a signed value: 720 stays 720, but 40000 becomes -25536 and
    // is refused below.
    const int32_t width = int16_t(r->right);
    const int32_t height = int16_t(r->bottom);
    if (r->baseAddr == nullptr || width <= 0 || height <= 0 || r->rowBytes < width * 4)
        return false;
    out.record = r;
    out.base = static_cast<uint8_t*>(r->baseAddr);
    out.stride = r->rowBytes;
    out.width = width;
    out.height = height;
    return true;
}

PrFrameBufferHandle FetchHostFrame(const HostCall& call, int32_t frame, int16_t source, PrFrameBufferHandle pixels,
                                   int32_t width, int32_t height)
{
    if (pixels == nullptr)
        return nullptr;
    PrRect area = {0, 0, width, height};
    // The callback gets the address of this local copy, so it can swap in another handle without
    // changing the caller's.
    PrFrameBufferHandle target = pixels;
    if (call.effectFetch != nullptr)
        call.effectFetch(frame, source, &target, &area, call.privateData);
    else if (call.filterFetch != nullptr)
        call.filterFetch(frame, &target, &area, call.privateData);
    else
        return nullptr;
    return target;
}

}  // namespace keying
