// Texts both Razor interfaces use: the effect's name and description, the host helper library and
// its frame-lookup names; and the frame rate of a host record.
#pragma once
#include <cstdint>
#include <string>

enum : int32_t {
    kRazorCallbackLibraryString = 33,  // "\callback.dll"
    kRazorCallbackLookupString = 34,   // "GetCallBackProcAddress"
    kRazorFrameProcString = 35,        // "VEffGetFrameProc"
    kRazorEffectNameString = 42401,    // "Zelko FX(tm)"
    kRazorDescriptionString = 42402,   // "3D DVE Plug-ins for Digital Artists"
};

// The string resource when the resource module has it, else the engine's own text of that id;
// false (out empty) for other ids.
bool LoadRazorString(int32_t stringId, std::string& out);

// numerator / denominator as a float; a zero denominator gives 29.97.
float RazorFrameRate(int32_t numerator, int32_t denominator);
