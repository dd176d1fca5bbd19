/*
 * Reads and writes whole files through Win32 handles, and replaces a file by way of a temporary
 * one. A FileData opens in its constructor through the file reference, which calls back Open, and
 * closes in its destructor; IsOpen tells in between whether that worked. ReplaceFileWithHandle
 * uses no FileData: it writes its own temporary file and moves it over the target. Both ways of
 * writing pass through WriteWhole, which also applies the one test limit they share.
 */
#include "media/FileData.h"
#include "media/FileSpec.h"
#include "media/MediaErrors.h"
#include "port/StringHelpers.h"
#include <windows.h>

#include <atomic>
#include <string>

namespace {

// Bytes the disk still takes under test; negative when it takes everything.
std::atomic<int64_t> gWriteRoom{-1};

// Writes all count bytes; false when fewer went out.
bool WriteWhole(HANDLE file, const void* bytes, DWORD count)
{
    // With room for 10 bytes and a count of 16, 10 are offered and written, the room falls to 0
    // and the answer is false, since 10 is not 16.
    const int64_t room = gWriteRoom.load();
    const DWORD offered = room >= 0 && int64_t(count) > room ? DWORD(room) : count;
    DWORD put = 0;
    const BOOL written = WriteFile(file, bytes, offered, &put, nullptr);
    if (room >= 0)
        gWriteRoom.store(room - int64_t(put));
    return written && put == count;
}

}  // namespace

void SetFileWriteRoomForTest(int64_t bytes)
{
    gWriteRoom.store(bytes);
}

FileData::FileData(FileSpec& file, bool forWriting) : FileOpen(forWriting)
{
    // The base has already set mHandle to kNotOpen, and the virtual call lands in FileData::Open.
    // A class derived from this one would not get its own Open called here, as its part does not
    // exist yet.
    file.OpenWith(*this);
}

FileData::~FileData()
{
    Close();
}

bool FileData::Open(ConstStr255Param path)
{
    char text[256];
    CopyPascalToC(text, path);
    HANDLE file = CreateFileA(text, mForWriting ? GENERIC_WRITE : GENERIC_READ, mForWriting ? 0 : FILE_SHARE_READ,
                              nullptr, mForWriting ? CREATE_ALWAYS : OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    // The failure value of Win32 is turned into kNotOpen, the one value IsOpen tests.
    mHandle = file == INVALID_HANDLE_VALUE ? kNotOpen : reinterpret_cast<intptr_t>(file);
    return IsOpen();
}

int32_t FileData::GetSize()
{
    if (!IsOpen())
        return 0;
    LARGE_INTEGER size;
    // A file too large for an int32_t counts as 0 bytes, so ReadAll answers null instead of
    // reading a part of it.
    if (!GetFileSizeEx(reinterpret_cast<HANDLE>(mHandle), &size) || size.QuadPart < 0 || size.QuadPart > INT32_MAX)
        return 0;
    return int32_t(size.QuadPart);
}

OSErr FileData::Read(void* buffer, int32_t count)
{
    if (!IsOpen())
        return fileNotOpenErr;
    if (count < 0)
        return ioErr;
    DWORD got = 0;
    // ReadFile also succeeds with fewer bytes at the end of the file, so the count is compared
    // too.
    if (!ReadFile(reinterpret_cast<HANDLE>(mHandle), buffer, DWORD(count), &got, nullptr) || got != DWORD(count))
        return ioErr;
    return noErr;
}

OSErr FileData::Write(const void* buffer, int32_t count)
{
    if (!IsOpen())
        return fileNotOpenErr;
    if (count < 0)
        return ioErr;
    return WriteWhole(reinterpret_cast<HANDLE>(mHandle), buffer, DWORD(count)) ? noErr : ioErr;
}

Handle FileData::ReadAll()
{
    const int32_t size = GetSize();
    if (size <= 0)
        return nullptr;
    Handle block = NewMemHandle(size);
    if (block == nullptr)
        return nullptr;
    // From the start every time, so that a reader may read its file again; a short read would
    // hand the caller bytes that were never in the file.
    LARGE_INTEGER start;
    start.QuadPart = 0;
    if (block->data == nullptr || !SetFilePointerEx(reinterpret_cast<HANDLE>(mHandle), start, nullptr, FILE_BEGIN) ||
        Read(block->data, size) != noErr) {
        DisposeMemHandle(block);
        return nullptr;
    }
    return block;
}

OSErr FileData::WriteHandle(Handle data)
{
    // Tested before IsOpen, so a null handle is no error even when no file is open.
    if (data == nullptr)
        return noErr;
    if (!IsOpen())
        return fileNotOpenErr;
    const int32_t size = GetMemHandleSize(data);
    if (size > 0 && data->data == nullptr)
        return ioErr;
    return Write(data->data, size);
}

void FileData::Close()
{
    if (!IsOpen())
        return;
    CloseHandle(reinterpret_cast<HANDLE>(mHandle));
    // Marks the file as closed, so that the destructor does not close the same handle again after
    // an explicit Close.
    mHandle = kNotOpen;
}

namespace {

// Puts `from` in the place of `to`; the old `to` stays until the new one is complete.
bool MoveOver(const char* from, const char* to)
{
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    // The Windows 95 family has no replacing move: the old file goes just before the rename.
    if (GetLastError() != ERROR_CALL_NOT_IMPLEMENTED)
        return false;
    if (!DeleteFileA(to) && GetLastError() != ERROR_FILE_NOT_FOUND)
        return false;
    return MoveFileA(from, to) != 0;
}

}  // namespace

OSErr ReplaceFileWithHandle(const FileSpec& file, Handle data)
{
    const char* target = file.GetPath();
    if (target == nullptr || target[0] == 0)
        return ioErr;
    std::string folder(target);
    const size_t slash = folder.find_last_of("\\/");
    folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash + 1);
    char fresh[MAX_PATH];
    // With 0 as its number the call picks an unused name and creates the empty file itself, which
    // is why later failures must delete it. It lies in the target's folder, so the move is a
    // rename within one folder and copies no data.
    if (GetTempFileNameA(folder.c_str(), "zfx", 0, fresh) == 0)
        return ioErr;
    OSErr error = noErr;
    HANDLE out = CreateFileA(fresh, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        error = ioErr;
    } else {
        const int32_t size = data != nullptr ? GetMemHandleSize(data) : 0;
        if (size > 0 && (data->data == nullptr || !WriteWhole(out, data->data, DWORD(size))))
            error = ioErr;
        // Must come before the move: a file held open without sharing cannot be renamed. A failed
        // close counts as a failed write.
        if (!CloseHandle(out))
            error = ioErr;
    }
    if (error == noErr && !MoveOver(fresh, target))
        error = ioErr;
    if (error != noErr)
        DeleteFileA(fresh);
    return error;
}
