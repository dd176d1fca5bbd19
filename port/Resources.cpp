// Resource lookup, the byte-order turn of the framework's stream resources and string lists.
#include "port/Resources.h"
#include "port/LException.h"
#include "port/ErrorBox.h"
#include "port/StringHelpers.h"
#include <cstring>

namespace {

// Only the first four characters are compared, so a longer name that starts with one of these
// types counts as swapped too.
bool IsSwappedType(const char* typeName)
{
    if (strnlen(typeName, 4) < 4)
        return false;
    OSType t = FourCC(typeName[0], typeName[1], typeName[2], typeName[3]);
    return t == 'RidL' || t == 'PPob' || t == 'TbId' || t == 'Txtr';
}

} // namespace

void ResTypeToName(OSType type, char* name)
{
    // The plain characters are written first because they serve twice: as the key of the "RESTYPE"
    // lookup and as the answer when that lookup finds nothing.
    name[0] = char(type >> 24);
    name[1] = char(type >> 16);
    name[2] = char(type >> 8);
    name[3] = char(type);
    name[4] = '\0';
    HINSTANCE module = GetResourceModule();
    HRSRC mapping = FindResourceA(module, name, "RESTYPE");
    if (mapping == nullptr)
        return;
    HGLOBAL loaded = LoadResource(module, mapping);
    const char* text = loaded != nullptr ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    if (text == nullptr)
        throw LException('nilP');
    // The stored name need not be terminated inside the resource.
    size_t n = strnlen(text, SizeofResource(module, mapping));
    // 255 characters and the terminator just fill the caller's 256 bytes.
    if (n > 255)
        n = 255;
    std::memcpy(name, text, n);
    name[n] = '\0';
}

Handle LoadResourceByName(HINSTANCE module, const char* typeName, uint16_t id)
{
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), typeName);
    if (resource == nullptr)
        return nullptr;
    Handle h = NewResourceHandle(resource, module);
    if (h == nullptr)
        return nullptr;
    if (IsSwappedType(typeName)) {
        MakeHandleWritable(h);
        if (HGetState(h) != 0) {
            // The stored bytes are read-only; unswapped bytes would be misread as a stream.
            DisposeMemHandle(h);
            // Set after the disposal, so that a caller asking ResError, which reads the thread's
            // last error, gets this code.
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        uint8_t* bytes = static_cast<uint8_t*>(h->data);
        // Halving drops an odd last byte, which stays where it is: 7 bytes give 3 swapped pairs
        // and leave byte 6 alone.
        int32_t words = GetMemHandleSize(h) / 2;
        for (int32_t i = 0; i < words && bytes != nullptr; ++i) {
            uint8_t b = bytes[2 * i];
            bytes[2 * i] = bytes[2 * i + 1];
            bytes[2 * i + 1] = b;
        }
    }
    return h;
}

Handle LoadMacResource(OSType type, int16_t id)
{
    char name[256];
    ResTypeToName(type, name);
    // Negative Mac IDs wrap to the upper half of the unsigned range: -1 is looked up as 65535.
    return LoadResourceByName(GetResourceModule(), name, uint16_t(id));
}

Handle Get1Resource(OSType type, int16_t id)
{
    return LoadMacResource(type, id);
}

Handle GetDetachedResource(OSType type, int16_t id)
{
    Handle h = Get1Resource(type, id);
    if (h != nullptr)
        DetachResource(h);
    return h;
}

void DetachResource(Handle h)
{
    MakeHandleWritable(h);
}

void ReleaseResource(Handle h)
{
    DisposeMemHandle(h);
}

int16_t HomeResFile(Handle)
{
    return 8;
}

// Reads the thread's last error, which later Win32 calls may overwrite, so ask right after the
// lookup that failed.
int32_t ResError()
{
    return int32_t(GetLastError());
}

int32_t QDError()
{
    return int32_t(GetLastError());
}

void UseResFile(int16_t) {}

int16_t CurResFile()
{
    return 0;
}

void LoadIndexedString(StringPtr out, int16_t listId, int16_t index)
{
    // Emptied before anything can fail, so that each early return leaves a valid empty string.
    out[0] = 0;
    HINSTANCE module = GetResourceModule();
    HRSRC list = FindResourceA(module, MAKEINTRESOURCEA(uint16_t(listId)), "STR#");
    if (list == nullptr) {
        ShowApiError(int32_t(GetLastError()));
        return;
    }
    HGLOBAL loaded = LoadResource(module, list);
    if (loaded == nullptr) {
        ShowApiError(int32_t(GetLastError()));
        return;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(LockResource(loaded));
    size_t size = SizeofResource(module, list);
    if (bytes == nullptr || size < 2)
        return;
    // The count is stored low byte first and read as signed: bytes 05 00 give 5, while 00 80 give
    // a negative count that no index passes.
    int count = int16_t(bytes[0] | (bytes[1] << 8));
    if (index < 1)
        index = 1;
    if (count < index)
        return;
    // Every step stays inside the stored list, whatever its count claims.
    size_t at = 2;
    // The items are NUL-terminated and packed without an offset table, so reaching item 3 means
    // stepping over two terminators from byte 2.
    for (int i = 1; i < index; ++i) {
        const void* nul = std::memchr(bytes + at, 0, size - at);
        if (nul == nullptr)
            return;
        at = size_t(static_cast<const uint8_t*>(nul) - bytes) + 1;
        if (at >= size)
            return;
    }
    // The last item may lack its terminator, so the end of the resource bounds it as well.
    size_t n = strnlen(reinterpret_cast<const char*>(bytes + at), size - at);
    if (n > 255)
        n = 255;
    std::memcpy(out + 1, bytes + at, n);
    out[0] = uint8_t(n);
}
