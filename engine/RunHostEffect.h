// The one routine through which every exported entry point runs the effect for one host call.
#pragma once
#include <cstdint>

class EditorHost;

// Render call: the host's pending error after rendering (0 success), or the host family's render
// failure code (RunHostEffectRenderFailed) when the render threw. Set-up call: the host's result
// word, 0 when the edited settings were written back, 1 otherwise (also when no editor is
// installed or the editor threw). Idle call: 0. A set-up frame that cannot be allocated: 1.
int16_t RunHostEffect(EditorHost& host);

// What a render call answers when the render was abandoned by an exception: never 0, so the host
// does not take the frame for a finished one. Entry points map it to their own render error.
constexpr int16_t RunHostEffectRenderFailed = -108;
