// A Premiere-family host process for tests: the executable's path and a helper library whose
// exports a test chooses (handle services over host handles of the host's own kind, GetMainWnd,
// the extended services), standing in through the host-detection seam. Also frames and records.
#pragma once
#include "hosts/HostDetection.h"
#include "sdk/premiere/PremiereHostLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace premiere_test {

// Host handles unlike the engine's: a master pointer in a block of the host's own with the size
// beside it, so an engine handle call on one would read nonsense.
struct HostBlock {
    // Must stay the first member: a handle is the address of this field, and BlockOf casts that
    // address back to the whole block.
    char* data;
    // The size as asked for, which can be 0 although one byte was allocated.
    int32_t size;
    uint32_t tag;
};

// State for one test. The seam and the services are plain functions without a context argument, so
// they find it through Current().
struct FakeProcess {
    std::string exePath = "C:\\Program Files\\Host\\Host.exe";
    std::set<std::string> exports;  // the helper library's export names
    std::vector<std::string> loadedPaths;
    // GetMainWnd, GetTimeCode and the Preminfo services leave no entry here, and TakeFrame logs
    // under its export name, TakeEx.
    std::vector<std::string> calls;  // services called, in order
    int frees = 0;
    bool libraryPresent = true;
    // Shrinking or keeping the size still succeeds while this is set.
    bool refuseGrowth = false;       // SetHandleSize fails to grow
    HWND mainWindow = nullptr;
    std::set<HostBlock*> liveHandles;
    int32_t videoWidth = 720, videoHeight = 486;
    float videoRate = 29.97f;
    int32_t timeCursor = 0;
};

// Returns a reference so the fixture can assign the pointer. It is null outside a FakeProcessTest,
// and the services dereference it unchecked.
inline FakeProcess*& Current()
{
    static FakeProcess* process = nullptr;
    return process;
}

// Only compared, never dereferenced, so the value needs no loaded module behind it.
inline HMODULE FakeModule()
{
    return reinterpret_cast<HMODULE>(0x5A000000);
}

// The data starts zeroed. A request for 0 bytes allocates 1 but records size 0, so the master
// pointer does not depend on what calloc does with zero.
inline PrHandle NewHostHandle(int32_t size)
{
    HostBlock* b = new HostBlock{static_cast<char*>(std::calloc(size_t(size > 0 ? size : 1), 1)), size, 0x484F5354};
    Current()->liveHandles.insert(b);
    return &b->data;
}
// Only valid for handles from NewHostHandle; on any other pointer the size would be read from
// unrelated memory.
inline HostBlock* BlockOf(PrHandle h)
{
    return reinterpret_cast<HostBlock*>(h);
}
// A copy, so it stays valid after the handle is resized or disposed of. Size 0 gives an empty
// vector.
inline std::vector<uint8_t> HostHandleBytes(PrHandle h)
{
    return std::vector<uint8_t>(reinterpret_cast<uint8_t*>(*h), reinterpret_cast<uint8_t*>(*h) + BlockOf(h)->size);
}
// The data is freed before the block because the master pointer lives inside the block. Null is
// accepted and ignored.
inline void DisposeHostHandle(PrHandle h)
{
    if (h == nullptr)
        return;
    Current()->liveHandles.erase(BlockOf(h));
    std::free(*h);
    delete BlockOf(h);
}

namespace services {
inline PrHandle PR_CALL NewHandle(int32_t size)
{
    Current()->calls.push_back("NewHandle");
    return NewHostHandle(size);
}
inline void PR_CALL DisposHandle(PrHandle h)
{
    Current()->calls.push_back("DisposHandle");
    DisposeHostHandle(h);
}
inline int32_t PR_CALL GetHandleSize(PrHandle h)
{
    Current()->calls.push_back("GetHandleSize");
    return BlockOf(h)->size;
}
inline int32_t PR_CALL SetHandleSize(PrHandle h, int32_t size)
{
    Current()->calls.push_back("SetHandleSize");
    if (Current()->refuseGrowth && size > BlockOf(h)->size)
        return -108;
    // The result goes to a local first: if realloc fails, the old data and size remain in force.
    // The handle itself keeps its address, only the master pointer moves, and added bytes are not
    // zeroed.
    char* grown = static_cast<char*>(std::realloc(*h, size_t(size)));
    if (grown == nullptr)
        return -108;
    *h = grown;
    BlockOf(h)->size = size;
    return 0;
}
inline HWND PR_CALL GetMainWnd()
{
    return Current()->mainWindow;
}
// One function serves both Preminfo names, so each answers 1 whenever it is exported.
inline int32_t PR_CALL Present()
{
    return 1;
}
inline int32_t PR_CALL GetVideoSpecs(int32_t* w, int32_t* h, float* rate, PrPrivateData)
{
    Current()->calls.push_back("GetVideoSpecs");
    *w = Current()->videoWidth;
    *h = Current()->videoHeight;
    *rate = Current()->videoRate;
    return 0;
}
inline int32_t PR_CALL TakeFrame(PrFrameBufferHandle, PrPrivateData)
{
    Current()->calls.push_back("TakeEx");
    return 0;
}
inline int32_t PR_CALL SetTLC(int32_t frame, PrPrivateData)
{
    Current()->calls.push_back("SetTLC");
    Current()->timeCursor = frame;
    return 0;
}
// Moves the same cursor as SetTLC and ignores the extra argument; only the calls log tells which
// of the two was used.
inline int32_t PR_CALL SetTLCEx(int32_t frame, int32_t, PrPrivateData)
{
    Current()->calls.push_back("SetTLCEx");
    Current()->timeCursor = frame;
    return 0;
}
inline int32_t PR_CALL GetTLC(int32_t* frame, PrPrivateData)
{
    Current()->calls.push_back("GetTLC");
    *frame = Current()->timeCursor;
    return 0;
}
inline int32_t PR_CALL GetTimeCode(char* text, PrPrivateData)
{
    // Writes 12 bytes with the terminator, so the caller's buffer must hold at least that many.
    std::strcpy(text, "00:00:00:00");
    return 1;
}
}  // namespace services

// Exact names are tried first, then the name without its first three characters. Which prefix
// counts is not checked here; FakeSeam does that by requiring the full name in exports.
inline FARPROC ServiceFor(const std::string& name)
{
    static const std::map<std::string, void*> known = {
        {"NewHandle", reinterpret_cast<void*>(&services::NewHandle)},
        {"DisposHandle", reinterpret_cast<void*>(&services::DisposHandle)},
        {"GetHandleSize", reinterpret_cast<void*>(&services::GetHandleSize)},
        {"SetHandleSize", reinterpret_cast<void*>(&services::SetHandleSize)},
        {"GetMainWnd", reinterpret_cast<void*>(&services::GetMainWnd)},
        {"Preminfo_IsDVision", reinterpret_cast<void*>(&services::Present)},
        {"Preminfo_IsMontage", reinterpret_cast<void*>(&services::Present)},
    };
    auto found = known.find(name);
    if (found != known.end())
        return reinterpret_cast<FARPROC>(found->second);
    // The extended services under any of the three prefixes.
    static const std::map<std::string, void*> extended = {
        {"TakeEx", reinterpret_cast<void*>(&services::TakeFrame)},
        {"GetTimeCode", reinterpret_cast<void*>(&services::GetTimeCode)},
        {"SetTLC", reinterpret_cast<void*>(&services::SetTLC)},
        {"SetTLCEx", reinterpret_cast<void*>(&services::SetTLCEx)},
        {"GetTLC", reinterpret_cast<void*>(&services::GetTLC)},
        {"GetVideoSpecs", reinterpret_cast<void*>(&services::GetVideoSpecs)},
    };
    // The length test keeps substr from throwing on names shorter than three characters.
    // "abcSetTLC", for example, is looked up as "SetTLC".
    if (name.size() > 3) {
        auto ext = extended.find(name.substr(3));
        if (ext != extended.end())
            return reinterpret_cast<FARPROC>(ext->second);
    }
    // A name listed in exports without a function behind it therefore looks the same as one that
    // is not exported.
    return nullptr;
}

inline const HostProcessSeam& FakeSeam()
{
    static const HostProcessSeam seam = {
        []() { return Current()->exePath; },
        [](const char* path) -> HMODULE {
            // Recorded before the presence check, so failed attempts are listed too.
            Current()->loadedPaths.push_back(path);
            if (!Current()->libraryPresent) {
                SetLastError(ERROR_MOD_NOT_FOUND);
                return nullptr;
            }
            return FakeModule();
        },
        [](HMODULE module, const char* name) -> FARPROC {
            // A service is found only through the fake module and only if the test exported its
            // full name.
            if (module != FakeModule() || Current()->exports.count(name) == 0)
                return nullptr;
            return ServiceFor(name);
        },
        [](HMODULE) -> BOOL {
            ++Current()->frees;
            return TRUE;
        },
    };
    return seam;
}

const std::set<std::string> kHandleServices = {"NewHandle", "DisposHandle", "GetHandleSize", "SetHandleSize"};
inline std::set<std::string> GenericServices(const char* prefix)
{
    // Starts from a copy of the handle services, then adds the six extended names with the given
    // prefix.
    std::set<std::string> out = kHandleServices;
    for (const char* s : {"TakeEx", "GetTimeCode", "SetTLC", "SetTLCEx", "GetTLC", "GetVideoSpecs"})
        out.insert(std::string(prefix) + s);
    return out;
}

// Installs the fake process for one test; the real process comes back afterwards.
class FakeProcessTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Set before the seam goes in, because the seam's functions read Current(). TearDown
        // undoes the two in reverse order.
        Current() = &process;
        SetHostProcessSeam(&FakeSeam());
    }
    void TearDown() override
    {
        SetHostProcessSeam(nullptr);
        EXPECT_TRUE(process.liveHandles.empty() || keepsHandles) << "host handles not disposed by the test";
        // Loops over a copy, since DisposeHostHandle erases from the live set and would invalidate
        // the iterator.
        for (HostBlock* b : std::set<HostBlock*>(process.liveHandles))
            DisposeHostHandle(&b->data);
        Current() = nullptr;
    }
    FakeProcess process;
    // Left true, leftover handles are just freed; a test sets it to false to make them a failure.
    bool keepsHandles = true;
};

// A host frame: 32-bit pixels, rows bottom-up (top 0, bottom height) as hosts lay them out.
struct HostFrame {
    // The record points into pixels and master points at the record, so a frame must not be copied
    // or have its pixels resized while a handle to it is in use.
    HostFrame(int32_t width, int32_t height, uint32_t fill) : pixels(size_t(width * height), fill)
    {
        record.left = 0;
        record.top = 0;
        record.right = width;
        record.bottom = height;
        record.rowBytes = width * 4;
        record.bitsPerPixel = 32;
        record.baseAddr = pixels.data();
        master = &record;
    }
    PrFrameBufferHandle Handle() { return &master; }
    std::vector<uint32_t> pixels;
    PrFrameBufferRecord record = {};
    PrFrameBufferRecord* master;
};

}  // namespace premiere_test
