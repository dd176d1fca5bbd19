/*
 * Compares views byte for byte, so 0.0 and -0.0 differ.
 */
#include "vector3d/EngineView.h"

#include <cstring>

bool SameView(const EngineView& a, const EngineView& b)
{
    return std::memcmp(&a, &b, sizeof(EngineView)) == 0;
}
