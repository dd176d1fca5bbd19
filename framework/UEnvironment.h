// The framework's environment flags: process-wide features found at start-up.
#pragma once
#include <cstdint>

enum : uint32_t {
    env_HasDragAndDrop = 0x0004,  // OLE drag and drop runs: drop areas register their windows
};

class UEnvironment {
public:
    static bool HasFeature(uint32_t feature);
    static void SetFeature(uint32_t feature, bool present);
};
