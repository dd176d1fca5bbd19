// The first-generation Razor entry: ENTRYPOINT (ordinal 34), callee-pops, three 32-bit arguments.
#pragma once
#include <cstdint>

extern "C" int32_t __stdcall ENTRYPOINT(int32_t argument, int32_t request, void* record);

// The host-kind word of Razor hosts: 2 when the host executable's name holds "razor" in any case.
int32_t RazorHostKind();

// What a render request answers for a record it cannot render from (missing record, frame header
// or output buffer, or a frame size the engine cannot hold).
constexpr int32_t kRazorBadRecord = -50;

// What a set-up request answers when the host's settings were left as they were.
constexpr int32_t kRazorNotSaved = 1;
