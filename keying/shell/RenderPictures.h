// The host frames of a render call, checked: the destination gives the size, and each source
// must hold at least that many rows and columns.
#pragma once
#include "keying/shell/HostCall.h"

namespace keying {

struct RenderPictures {
    HostPixels source1;
    HostPixels source2;  // not read for a one-source effect
    HostPixels destination;
    int32_t width = 0;
    int32_t height = 0;
};

// From the frame handles the render call kept; false when a picture is missing or too small.
bool ReadRenderPictures(bool twoSources, RenderPictures& out);

// Starts a zone-thread frame: takes the time and, in a render, points the record in use at the
// render's record. FinishZoneFrame undoes it and stores the frame's time.
struct ZoneFrameScope {
    ZoneFrameScope();
    ~ZoneFrameScope();
    ZoneFrameScope(const ZoneFrameScope&) = delete;
    ZoneFrameScope& operator=(const ZoneFrameScope&) = delete;

    bool render;
    uint8_t* savedRecord;
    int64_t start;  // microseconds
};

}  // namespace keying
