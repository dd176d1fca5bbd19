// Writes 32-bit frames as uncompressed 24-bit .bmp files (alpha dropped), rows bottom-up as the
// format stores them.
#pragma once
#include <cstdint>
#include <string>

// rowAt(y) answers the pixels of picture row y (0 = top), each a B, G, R, A word. False when
// the size is unusable or the file cannot be written completely.
bool WriteBmpFile(const std::string& path, int32_t width, int32_t height,
                  const uint32_t* (*rowAt)(const void* frame, int32_t y), const void* frame);
