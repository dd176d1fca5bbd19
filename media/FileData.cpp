#include "media/FileData.h"
#include "media/FileSpec.h"
#include "media/MediaErrors.h"
#include "port/StringHelpers.h"
#include <windows.h>

FileData::FileData(FileSpec& file, bool forWriting) : FileOpen(forWriting)
{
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
    mHandle = file == INVALID_HANDLE_VALUE ? kNotOpen : reinterpret_cast<intptr_t>(file);
    return IsOpen();
}

int32_t FileData::GetSize()
{
    if (!IsOpen())
        return 0;
    LARGE_INTEGER size;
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
    DWORD put = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(mHandle), buffer, DWORD(count), &put, nullptr) || put != DWORD(count))
        return ioErr;
    return noErr;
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
    mHandle = kNotOpen;
}
