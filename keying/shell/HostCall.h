// The fields of the host's record that the shell uses, read from an effect record (xEffect) or
// a filter record (xFilter), and the pixel records behind its frame handles. Everything here
// comes from the host and is checked before use.
#pragma once
#include "sdk/premiere/PremiereRecords.h"

#include <cstddef>
#include <cstdint>

namespace keying {

struct HostCall {
    PrHandle* settingsSlot = nullptr;  // where the record keeps its settings handle
    PrFrameBufferHandle source1 = nullptr;
    PrFrameBufferHandle source2 = nullptr;  // null for a filter
    PrFrameBufferHandle destination = nullptr;
    int32_t frameCount = 0;
    bool swapSources = false;
    PrPrivateData privateData = 0;
    PrEffectFrameProc effectFetch = nullptr;
    PrFilterFrameProc filterFetch = nullptr;
    PrUtilityFuncs* utilities = nullptr;

    bool HasFetch() const { return effectFetch != nullptr || filterFetch != nullptr; }
};

// False when the handle or the record it leads to is null.
bool ReadHostCall(void* hostRecordHandle, bool filterRecord, HostCall& out);

// One host frame: rows of 4-byte pixels at the record's stride.
struct HostPixels {
    PrFrameBufferRecord* record = nullptr;
    uint8_t* base = nullptr;
    ptrdiff_t stride = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Width and height are the bounds' right and bottom read as 16-bit values; false unless they
// are positive, the pixels are there and a row fits its stride.
bool ReadHostPixels(PrFrameBufferHandle handle, HostPixels& out);

// Asks the host's callback for frame `frame` of a source in the pixel handle, scaled to width x
// height. Answers the handle that holds the frame (the host may hand back another one), or null
// without a callback.
PrFrameBufferHandle FetchHostFrame(const HostCall& call, int32_t frame, int16_t source, PrFrameBufferHandle pixels,
                                   int32_t width, int32_t height);

}  // namespace keying
