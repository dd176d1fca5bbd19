// The 3D program's debug output: formatted text for a debugger, never shown to the user.
#pragma once
#include "sdk/max/MaxExport.h"

UtilExport void DebugPrint(const char* format, ...);

// Stand-in only: every text DebugPrint formats is also handed to the sink (null: none), so that
// hosts and tests can read the diagnostics.
typedef void (*DebugPrintSink)(const char* text);
UtilExport void SetDebugPrintSink(DebugPrintSink sink);
