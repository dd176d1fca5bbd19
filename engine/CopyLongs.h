// Copies count 32-bit words; the ranges must not overlap. Nothing for a count of 0 or less.
#pragma once
#include <cstdint>

void CopyLongs(const void* source, void* destination, int32_t count);
