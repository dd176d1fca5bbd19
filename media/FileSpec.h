// A file named by its path, and its record in saved media.
#pragma once
#include "base/Stream.h"
#include "port/MacTypes.h"
#include "port/StringHelpers.h"
#include <cstdint>
#include <cstring>
#include <string>
#include <windows.h>

class FileSpec {
public:
    // Paths longer than this are not opened by anything here; a record that claims one is refused.
    static constexpr int32_t kMaxPathBytes = 4096;

    FileSpec() = default;
    explicit FileSpec(ConstStr255Param path)
    {
        if (path != nullptr)
            SetPath(reinterpret_cast<const char*>(path + 1), path[0]);
    }
    explicit FileSpec(const char* path) { SetPath(path, path != nullptr ? int32_t(std::strlen(path)) : 0); }
    FileSpec(const FileSpec&) = default;
    FileSpec& operator=(const FileSpec&) = default;

    bool operator==(const FileSpec& other) const { return mPath == other.mPath; }
    bool operator!=(const FileSpec& other) const { return !(*this == other); }

    // The bytes up to the first NUL, at most kMaxPathBytes of them.
    void SetPath(const char* bytes, int32_t length)
    {
        mPath.clear();
        if (bytes == nullptr || length <= 0)
            return;
        if (length > kMaxPathBytes)
            length = kMaxPathBytes;
        const void* nul = std::memchr(bytes, 0, size_t(length));
        if (nul != nullptr)
            length = int32_t(static_cast<const char*>(nul) - bytes);
        mPath.assign(bytes, size_t(length));
    }
    const char* GetPath() const { return mPath.c_str(); }
    int32_t GetPathLength() const { return int32_t(mPath.size()); }
    bool IsEmpty() const { return mPath.empty(); }

    // The path names an existing file (not a folder).
    bool Exists() const
    {
        if (mPath.empty())
            return false;
        DWORD attributes = GetFileAttributesA(mPath.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    }
    // The part after the last separator, cut at 255 characters.
    void GetFileName(StringPtr out) const
    {
        size_t cut = mPath.find_last_of("\\/:");
        std::string name = cut == std::string::npos ? mPath : mPath.substr(cut + 1);
        StringToPString(name, out);
    }
    // Lower-case extension without the dot; empty when the file name has none.
    std::string GetExtension() const
    {
        size_t cut = mPath.find_last_of("\\/:");
        size_t start = cut == std::string::npos ? 0 : cut + 1;
        size_t dot = mPath.find_last_of('.');
        if (dot == std::string::npos || dot < start)
            return std::string();
        std::string extension = mPath.substr(dot + 1);
        LowerCaseString(extension);
        return extension;
    }

private:
    std::string mPath;
};

// The file-spec record inside a record of version v (the stream's version word): v >= 4 starts with
// an int16 file-spec version f (else f = 1); v >= 3 then holds an int32 length n and, for n >= 1, n
// path bytes; f = 1 ends with the old location: int16, int32 (both dropped) and a 64-byte
// length-prefixed name, which becomes the path when it is not empty. A length beyond the stream's
// end (-39) or beyond kMaxPathBytes (-50) is refused and leaves the FileSpec unchanged.
inline void ReadFileSpec(Stream& stream, FileSpec& spec)
{
    const int16_t v = stream.GetVersion();
    int16_t f = 1;
    if (v >= 4 && stream.ReadInt16(f) != noErr)
        return;
    FileSpec result;
    if (v >= 3) {
        int32_t n = 0;
        if (stream.ReadInt32(n) != noErr)
            return;
        if (n >= 1) {
            if (n > FileSpec::kMaxPathBytes) {
                stream.SetError(paramErr);
                return;
            }
            if (!stream.CheckCount(n))
                return;
            std::string bytes(size_t(n), '\0');
            if (stream.ReadBytes(&bytes[0], n) != noErr)
                return;
            result.SetPath(bytes.data(), n);
        } else {
            result = FileSpec();
        }
    }
    if (f == 1) {
        int16_t volume = 0;
        int32_t folder = 0;
        uint8_t name[64] = {};
        if (stream.ReadInt16(volume) != noErr || stream.ReadInt32(folder) != noErr ||
            stream.ReadBytes(name, sizeof name) != noErr)
            return;
        int32_t length = name[0] < 63 ? name[0] : 63;
        if (length > 0)
            result.SetPath(reinterpret_cast<const char*>(name + 1), length);
    }
    spec = result;
}

// Version 2: int16 2, int32 length, the path bytes (only inside records of version 4 and up).
inline void WriteFileSpec(Stream& stream, const FileSpec& spec)
{
    stream.WriteInt16(2);
    stream.WriteInt32(spec.GetPathLength());
    if (spec.GetPathLength() > 0)
        stream.WriteBytes(spec.GetPath(), spec.GetPathLength());
}
