// Relocatable handles over movable global blocks (locked for their whole life) and over the
// resource section, the fixed-block calls, Gestalt and the two module handles.
#include "port/MemoryHandles.h"
#include <climits>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

namespace {

// MemError answers this. NewMemHandle and SetMemHandleSize write noErr on success, while
// MakeHandleWritable writes only on failure, so an earlier error can outlast a successful copy.
OSErr gMemError = noErr;
HINSTANCE gModuleInstance = nullptr;
HINSTANCE gResourceModule = nullptr;

// A movable block of size bytes, or null. Negative sizes never reach GlobalAlloc as huge unsigned values.
HGLOBAL AllocMovable(int32_t size)
{
    if (size < 0)
        return nullptr;
    return GlobalAlloc(GMEM_MOVEABLE, SIZE_T(size));
}

int32_t ClampToInt32(SIZE_T value)
{
    // A size of 3221225472 comes out as 2147483647 instead of turning negative.
    return value > SIZE_T(INT32_MAX) ? INT32_MAX : int32_t(value);
}

int32_t ResourceSize(Handle h)
{
    return int32_t(SizeofResource(gResourceModule, h->resource));
}

// The handles this module made and has not disposed of. Never destroyed: handles may be disposed
// of while the module's statics are torn down.
struct HandleRegistry {
    std::mutex lock;
    std::unordered_set<const void*> live;
};

HandleRegistry& Registry()
{
    static HandleRegistry* registry = new HandleRegistry();
    return *registry;
}

// A block that cannot be registered is let go: the caller sees memory running out.
Handle Registered(Handle h)
{
    if (h == nullptr)
        return nullptr;
    // The insertion can throw when memory is short. The makers below register a block that is
    // still empty and attach bytes afterwards, so a null answer leaves any global block with the
    // maker's caller.
    try {
        HandleRegistry& r = Registry();
        std::lock_guard<std::mutex> guard(r.lock);
        r.live.insert(h);
        return h;
    } catch (...) {
        if (h->memory != nullptr) {
            GlobalUnlock(h->memory);
            GlobalFree(h->memory);
        }
        delete h;
        gMemError = memFullErr;
        return nullptr;
    }
}

void Unregister(Handle h)
{
    HandleRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.live.erase(h);
}

} // namespace

Handle NewMemHandle(int32_t size)
{
    // Failure takes two forms: null when the handle block itself cannot be had, and an empty but
    // valid handle when the bytes cannot, as for size -1. Callers therefore check MemError as well
    // as null.
    Handle h = Registered(new (std::nothrow) HandleBlock{nullptr, nullptr, nullptr});
    if (h == nullptr) {
        gMemError = memFullErr;
        return nullptr;
    }
    h->memory = AllocMovable(size);
    if (h->memory == nullptr) {
        gMemError = memFullErr;
        return h;
    }
    // A movable block of zero bytes locks to null, so data can be null although the call
    // succeeded.
    h->data = GlobalLock(h->memory);
    gMemError = noErr;
    return h;
}

void DisposeMemHandle(Handle h)
{
    if (h == nullptr)
        return;
    // Must come before the delete: once the block is freed, another thread may get the same
    // address for a new handle, and a late erase would strike that one from the registry.
    Unregister(h);
    // A handle over resource bytes has no memory, so only its block goes; the bytes belong to the
    // module.
    if (h->memory != nullptr) {
        GlobalUnlock(h->memory);
        GlobalFree(h->memory);
    }
    delete h;
}

int32_t GetMemHandleSize(Handle h)
{
    if (h->resource != nullptr)
        return ResourceSize(h);
    // GlobalSize may exceed the size asked for, because the heap can round a block up.
    if (h->memory != nullptr)
        return int32_t(GlobalSize(h->memory));
    return 0;
}

void SetMemHandleSize(Handle h, int32_t size)
{
    gMemError = noErr;
    // Resource bytes are read-only and sized by the module; callers make them writable first.
    if (h->resource != nullptr)
        return;
    if (size == GetMemHandleSize(h))
        return;
    if (size < 0) {
        gMemError = memFullErr;
        return;
    }
    if (h->memory != nullptr) {
        // Unlocked for the call because a locked block cannot be moved to find room. The address
        // may change, so a data pointer read before a resize must be fetched again.
        GlobalUnlock(h->memory);
        HGLOBAL grown = GlobalReAlloc(h->memory, SIZE_T(size), GMEM_MOVEABLE);
        if (grown != nullptr)
            h->memory = grown;
        else
            gMemError = memFullErr;
        // A failed reallocation leaves the old block valid, so this lock brings back the old bytes
        // and size.
        h->data = GlobalLock(h->memory);
        return;
    }
    // An empty handle, left by EmptyHandle or a failed allocation, gets its first block here.
    h->memory = AllocMovable(size);
    if (h->memory == nullptr) {
        gMemError = memFullErr;
        return;
    }
    h->data = GlobalLock(h->memory);
}

void ReallocateHandle(Handle h, int32_t size)
{
    SetMemHandleSize(h, size);
}

OSErr HandToHand(Handle* h)
{
    // The copy gets memory of its own even when the source shows resource bytes. *h changes only
    // on success, and the source is not disposed of.
    Handle source = *h;
    int32_t size = GetMemHandleSize(source);
    Handle copy = NewMemHandle(size);
    if (copy == nullptr)
        return gMemError;
    if (gMemError != noErr) {
        // The caller's variable keeps the source, which its owner still holds; nothing leaks.
        OSErr err = gMemError;
        DisposeMemHandle(copy);
        gMemError = err;
        return err;
    }
    if (size > 0 && copy->data != nullptr && source->data != nullptr)
        std::memcpy(copy->data, source->data, size_t(size));
    *h = copy;
    return gMemError;
}

void EmptyHandle(Handle h)
{
    if (h->memory != nullptr) {
        GlobalUnlock(h->memory);
        GlobalFree(h->memory);
    }
    // The handle stays registered and usable; SetMemHandleSize can give it bytes again.
    h->data = nullptr;
    h->memory = nullptr;
    h->resource = nullptr;
}

uint8_t HGetState(Handle h)
{
    return h->resource != nullptr ? 0x20 : 0;
}

void HLock(Handle) {}
void HUnlock(Handle) {}
void HLockHi(Handle) {}

void MakeHandleWritable(Handle h)
{
    if (h->resource == nullptr)
        return;
    // The bytes are copied before the resource is forgotten, so a failed allocation leaves the
    // handle readable as it was. The handle keeps its address, but data pointers taken earlier
    // still lead to the read-only bytes.
    int32_t size = ResourceSize(h);
    HGLOBAL memory = AllocMovable(size);
    if (memory == nullptr) {
        gMemError = memFullErr;
        return;
    }
    void* copy = GlobalLock(memory);
    if (size > 0 && copy != nullptr && h->data != nullptr)
        std::memcpy(copy, h->data, size_t(size));
    h->memory = memory;
    h->data = copy;
    h->resource = nullptr;
}

Handle NewResourceHandle(HRSRC resource)
{
    return NewResourceHandle(resource, gResourceModule);
}

Handle NewResourceHandle(HRSRC resource, HINSTANCE module)
{
    Handle h = Registered(new (std::nothrow) HandleBlock{nullptr, nullptr, nullptr});
    // A null resource gives an empty handle, so null means only that no block could be made.
    if (h == nullptr || resource == nullptr)
        return h;
    HGLOBAL loaded = LoadResource(module, resource);
    void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    // A resource whose bytes cannot be reached stays empty rather than claiming a size it cannot show.
    if (bytes == nullptr)
        return h;
    h->data = bytes;
    h->resource = resource;
    return h;
}

Handle NewHandleFromGlobal(HGLOBAL memory)
{
    Handle h = Registered(new (std::nothrow) HandleBlock{nullptr, nullptr, nullptr});
    if (h == nullptr || memory == nullptr)
        return h;
    // The handle takes the block over: DisposeMemHandle will unlock and free it.
    h->memory = memory;
    h->data = GlobalLock(memory);
    return h;
}

HGLOBAL DetachGlobalFromHandle(Handle h)
{
    // Resource bytes are copied first, since the caller must receive a block it can free. The
    // handle itself lives on empty and still has to be disposed of.
    MakeHandleWritable(h);
    if (h->memory == nullptr)
        return nullptr;
    HGLOBAL memory = h->memory;
    GlobalUnlock(memory);
    h->data = nullptr;
    h->memory = nullptr;
    return memory;
}

OSErr MemError()
{
    return gMemError;
}

bool IsOwnMemHandle(const void* h)
{
    if (h == nullptr)
        return false;
    HandleRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.live.count(h) != 0;
}

Ptr NewPtr(int32_t size)
{
    if (size < 0)
        return nullptr;
    // A fixed block's handle is its address, hence the plain cast.
    return static_cast<Ptr>(GlobalAlloc(GMEM_FIXED, SIZE_T(size)));
}

Ptr NewPtrClear(int32_t size)
{
    if (size < 0)
        return nullptr;
    return static_cast<Ptr>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, SIZE_T(size)));
}

void DisposePtr(void* p)
{
    if (p == nullptr)
        return;
    HGLOBAL block = GlobalHandle(p);
    if (block != nullptr)
        GlobalFree(block);
}

void BlockMoveData(const void* source, void* destination, int32_t count)
{
    // Overlapping ranges are allowed; a zero or negative count moves nothing.
    if (count > 0)
        std::memmove(destination, source, size_t(count));
}

int32_t MaxMem(int32_t* grow)
{
    if (grow != nullptr)
        *grow = 0;
    return FreeMem();
}

int32_t FreeMem()
{
    MEMORYSTATUS status;
    status.dwLength = sizeof status;
    GlobalMemoryStatus(&status);
    return ClampToInt32(status.dwAvailPhys);
}

OSErr Gestalt(OSType selector, int32_t* response)
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    OSVERSIONINFOA version;
    std::memset(&version, 0, sizeof version);
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    MEMORYSTATUS memory;
    memory.dwLength = sizeof memory;
    GlobalMemoryStatus(&memory);

    // An unknown selector or processor leaves *response untouched.
    switch (selector) {
    case 'lram':
        *response = ClampToInt32(memory.dwTotalVirtual);
        return noErr;
    case 'ram ':
        *response = ClampToInt32(memory.dwTotalPhys);
        return noErr;
    case 'mach':
        switch (system.wProcessorArchitecture) {
        case PROCESSOR_ARCHITECTURE_INTEL:
        case PROCESSOR_ARCHITECTURE_AMD64:  // what an x86-64 process is told of the same machine
            *response = -3;
            return noErr;
        case PROCESSOR_ARCHITECTURE_MIPS: *response = -2; return noErr;
        case PROCESSOR_ARCHITECTURE_ALPHA: *response = -1; return noErr;
        default: return unimpErr;
        }
    // The minor version goes into the high half: 6.2 gives 2 * 65536 + 6 = 131078.
    case 'sysv':
        *response = int32_t(((version.dwMinorVersion & 0xFFFF) << 16) | (version.dwMajorVersion & 0xFFFF));
        return noErr;
    case 'vers':
        *response = 0;
        return noErr;
    default:
        return unimpErr;
    }
}

HINSTANCE SetModuleInstance(HINSTANCE instance)
{
    gModuleInstance = instance;
    return instance;
}

HINSTANCE GetModuleInstance()
{
    return gModuleInstance;
}

HINSTANCE SetResourceModule(HINSTANCE module)
{
    gResourceModule = module;
    return module;
}

HINSTANCE GetResourceModule()
{
    return gResourceModule;
}
