// Shared by the reader tests: a scratch folder emptied when it goes, byte builders for the file
// formats (little- and big-endian), hand-built Targa files, and pixel access by row from the top.
#pragma once
#include "media/DefaultFolders.h"
#include "media/FileChooser.h"
#include "media/FileSpec.h"
#include "media/TiffFile.h"
#include "port/XGWorld.h"
#include <windows.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace mediatest {

typedef std::vector<uint8_t> Bytes;

struct LE {
    Bytes bytes;
    LE& U8(int v)
    {
        bytes.push_back(uint8_t(v));
        return *this;
    }
    LE& U16(int v) { return U8(v).U8(v >> 8); }
    LE& U32(uint32_t v) { return U16(int(v & 0xFFFF)).U16(int(v >> 16)); }
    LE& Raw(const Bytes& more)
    {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
};

struct BE {
    Bytes bytes;
    BE& U8(int v)
    {
        bytes.push_back(uint8_t(v));
        return *this;
    }
    BE& U16(int v) { return U8(v >> 8).U8(v); }
    BE& U32(uint32_t v) { return U16(int(v >> 16)).U16(int(v & 0xFFFF)); }
    BE& Text(const std::string& s)
    {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
};

// A folder of its own under the temporary folder; everything in it goes with it.
class ScratchDir {
public:
    ScratchDir()
    {
        char temp[MAX_PATH] = {};
        // ZFX_SCRATCH_ROOT (a folder ending in '\\'): where the fuzz program keeps its files.
        const DWORD root = GetEnvironmentVariableA("ZFX_SCRATCH_ROOT", temp, MAX_PATH);
        if (root == 0 || root >= MAX_PATH)
            GetTempPathA(MAX_PATH, temp);
        static LONG serial = 0;
        for (int attempt = 0; attempt < 100 && mPath.empty(); ++attempt) {
            std::string path = std::string(temp) + "zfx-media-" + std::to_string(GetCurrentProcessId()) + "-" +
                               std::to_string(InterlockedIncrement(&serial));
            if (CreateDirectoryA(path.c_str(), nullptr))
                mPath = path;
        }
    }
    ~ScratchDir() { Remove(mPath); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return mPath; }
    // The folder with its trailing '\', as the chooser stores folders.
    std::string Folder() const { return mPath + "\\"; }
    std::string PathOf(const std::string& name) const { return mPath + "\\" + name; }
    std::string Write(const std::string& name, const Bytes& bytes) const
    {
        const std::string path = PathOf(name);
        FILE* out = std::fopen(path.c_str(), "wb");
        if (out != nullptr) {
            if (!bytes.empty())
                std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fclose(out);
        }
        return path;
    }
    std::string MakeFolder(const std::string& name) const
    {
        const std::string path = PathOf(name);
        CreateDirectoryA(path.c_str(), nullptr);
        return path;
    }

private:
    static void Remove(const std::string& folder)
    {
        if (folder.empty())
            return;
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::string name = found.cFileName;
                if (name == "." || name == "..")
                    continue;
                const std::string path = folder + "\\" + name;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    Remove(path);
                } else {
                    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                    DeleteFileA(path.c_str());
                }
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
        RemoveDirectoryA(folder.c_str());
    }

    std::string mPath;
};

inline Bytes ReadFileBytes(const std::string& path)
{
    Bytes bytes;
    FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr)
        return bytes;
    int c;
    while ((c = std::fgetc(in)) != EOF)
        bytes.push_back(uint8_t(c));
    std::fclose(in);
    return bytes;
}

// Pixel at column x of picture row y (from the top), whatever the world's row order.
inline uint32_t PixelAt(const XGWorld& world, int x, int y)
{
    uint32_t value;
    std::memcpy(&value, world.RowBase(y) + size_t(x) * 4, 4);
    return value;
}

// Every pixel, top row first.
inline std::vector<uint32_t> TopDownPixels(const XGWorld& world)
{
    std::vector<uint32_t> out;
    for (int y = 0; y < world.Height(); ++y)
        for (int x = 0; x < world.Width(); ++x)
            out.push_back(PixelAt(world, x, y));
    return out;
}

// The 18-byte Targa header.
inline LE TargaHeaderBytes(int type, int width, int height, int depth, int descriptor = 0, int idLength = 0,
                           int mapType = 0, int mapLength = 0, int mapBits = 0)
{
    LE h;
    h.U8(idLength).U8(mapType).U8(type).U16(0).U16(mapLength).U8(mapBits).U16(0).U16(0).U16(width).U16(height);
    h.U8(depth).U8(descriptor);
    return h;
}

// The unnamed value of one of the engine's folder keys under HKEY_CLASSES_ROOT, set for one test
// (or removed, for a null folder) and put back afterwards; the engine's kept folders are forgotten
// on both sides, as a new load of the engine would.
class FolderValue {
public:
    FolderValue(const char* key, const char* folder) : mKey(key)
    {
        HKEY opened;
        if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened, nullptr) ==
            ERROR_SUCCESS) {
            char old[1024];
            DWORD size = sizeof old, type = 0;
            if (RegQueryValueExA(opened, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(old), &size) ==
                    ERROR_SUCCESS &&
                type == REG_SZ) {
                mHad = true;
                mOld.assign(old, size > 0 && old[size - 1] == 0 ? size - 1 : size);
            }
            if (folder != nullptr)
                RegSetValueExA(opened, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder),
                               DWORD(std::strlen(folder) + 1));
            else
                RegDeleteValueA(opened, nullptr);
            RegCloseKey(opened);
        }
        ForgetDefaultFolders();
        ForgetChooserFolders();
    }
    FolderValue(const char* key, const std::string& folder) : FolderValue(key, folder.c_str()) {}
    ~FolderValue()
    {
        HKEY opened;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, mKey, 0, KEY_ALL_ACCESS, &opened) == ERROR_SUCCESS) {
            if (mHad)
                RegSetValueExA(opened, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(mOld.c_str()),
                               DWORD(mOld.size() + 1));
            else
                RegDeleteValueA(opened, nullptr);
            RegCloseKey(opened);
        }
        ForgetDefaultFolders();
        ForgetChooserFolders();
    }
    FolderValue(const FolderValue&) = delete;
    FolderValue& operator=(const FolderValue&) = delete;

    // What the value holds now; "(none)" when it is absent.
    static std::string Read(const char* key)
    {
        HKEY opened;
        std::string value = "(none)";
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &opened) == ERROR_SUCCESS) {
            char text[1024] = {};
            DWORD size = sizeof text - 1, type = 0;
            if (RegQueryValueExA(opened, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) ==
                    ERROR_SUCCESS &&
                type == REG_SZ)
                value = text;
            RegCloseKey(opened);
        }
        return value;
    }

private:
    const char* mKey;
    bool mHad = false;
    std::string mOld;
};

// The libtiff handlers a host call installs, for the life of a test.
struct TiffHandlersInstalled {
    TiffHandlersInstalled() { InstallTiffHandlers(); }
    ~TiffHandlersInstalled() { ReleaseTiffHandlers(); }
};

}  // namespace mediatest
