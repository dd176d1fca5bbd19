/*
 * Answers the one name it knows with a frame function that logs requests and fills the caller's
 * buffer with a single colour, and lets a test read or clear that log.
 */
#include "testhosts/razor/StandInCallback.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace {

std::vector<StandInFrameCall> gLog;

extern "C" int32_t __cdecl VEffGetFrameProc(int32_t frame, int32_t source, void* pixels, int32_t width,
                                            int32_t height, uint32_t cookie)
{
    // An entry lost to a failed allocation must not throw into the C caller; the frame is still
    // painted.
    try {
        gLog.push_back({frame, source, pixels, width, height, cookie});
    } catch (...) {
    }
    uint32_t* p = static_cast<uint32_t*>(pixels);
    if (p != nullptr && width > 0 && height > 0)
        for (int32_t i = 0; i < width * height; ++i)
            p[i] = StandInFrameColour(frame, source);
    return 1;
}

}  // namespace

extern "C" void* __cdecl GetCallBackProcAddress(const char* name)
{
    if (name != nullptr && std::strcmp(name, "VEffGetFrameProc") == 0)
        return reinterpret_cast<void*>(&VEffGetFrameProc);
    return nullptr;
}

extern "C" int32_t __cdecl StandInFrameLog(int32_t index, StandInFrameCall* out)
{
    // Index -1 copies nothing and just answers the count.
    if (out != nullptr && index >= 0 && size_t(index) < gLog.size())
        *out = gLog[size_t(index)];
    return int32_t(gLog.size());
}

extern "C" void __cdecl StandInClearLog()
{
    gLog.clear();
}
