// The stand-in host helper library callback.dll of the first Razor generation: its lookup export
// answers the frame function, which paints each requested frame in one colour and logs the call.
#pragma once
#include <cstdint>

struct StandInFrameCall {
    int32_t frame;
    int32_t source;
    void* pixels;
    int32_t width;
    int32_t height;
    uint32_t cookie;
};

// The colour the frame function paints frame `frame` of `source` in.
inline uint32_t StandInFrameColour(int32_t frame, int32_t source)
{
    return 0xFF000000u | (uint32_t(source & 0xFF) << 16) | (uint32_t(frame) & 0xFFFFu);
}

// Exports beside GetCallBackProcAddress, for the tests: the calls logged so far (the count; the
// call `index` copied out when it exists) and clearing the log.
typedef int32_t (__cdecl* StandInFrameLogProc)(int32_t index, StandInFrameCall* out);
typedef void (__cdecl* StandInClearLogProc)();
