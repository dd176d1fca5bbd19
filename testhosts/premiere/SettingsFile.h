// Reads a "*.zfx" settings file: exactly one effect settings blob, which the host keeps as the
// effect's settings handle. The file is outside input: its size is checked before anything is
// read, and a short read is an error.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class SettingsFile {
public:
    // The blob starts with a 16-bit version word; larger files than this are refused.
    static constexpr uint32_t kMinimumSize = 2;
    static constexpr uint32_t kMaximumSize = 64u << 20;

    // False with a reason in `error` when the file cannot be opened, is too short or too long,
    // or cannot be read completely.
    static bool Read(const std::string& path, std::vector<uint8_t>& blob, std::string& error);
    // Writes `size` bytes as the whole file; false when it cannot be written completely.
    static bool Write(const std::string& path, const void* bytes, uint32_t size);
};
