// The plug-in file as the 3D program loads it: its exports, imports, class and first calls.
#include "sdk/max/ClassDesc.h"

#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace {

typedef const char* (*DescriptionFn)();
typedef int (*CountFn)();
typedef ClassDesc* (*ClassDescFn)(int);
typedef ULONG (*VersionFn)();

BOOL CALLBACK CollectOwnWindows(HWND hwnd, LPARAM param)
{
    DWORD process = 0;
    GetWindowThreadProcessId(hwnd, &process);
    if (process == GetCurrentProcessId() && IsWindowVisible(hwnd))
        reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
    return TRUE;
}

std::vector<HWND> VisibleOwnWindows()
{
    std::vector<HWND> windows;
    EnumWindows(CollectOwnWindows, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The names of the libraries the loaded module imports, read from its import directory.
std::vector<std::string> ImportedLibraries(HMODULE module)
{
    const BYTE* base = reinterpret_cast<const BYTE*>(module);
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::vector<std::string> names;
    for (const IMAGE_IMPORT_DESCRIPTOR* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
         d->Name != 0; ++d)
        names.push_back(Lower(reinterpret_cast<const char*>(base + d->Name)));
    return names;
}

// Ordinal i of the export directory, by the directory itself (not through the loader).
std::string ExportNameOfOrdinal(HMODULE module, DWORD ordinal)
{
    const BYTE* base = reinterpret_cast<const BYTE*>(module);
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    const IMAGE_EXPORT_DIRECTORY* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    const DWORD* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    const WORD* ordinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        if (ordinals[i] + exports->Base == ordinal)
            return reinterpret_cast<const char*>(base + names[i]);
    return "";
}

int OwnThreadCount()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    int n = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        n += entry.th32OwnerProcessID == GetCurrentProcessId() ? 1 : 0;
    CloseHandle(snapshot);
    return n;
}

DWORD ExportCount(HMODULE module)
{
    const BYTE* base = reinterpret_cast<const BYTE*>(module);
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    return reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress)->NumberOfFunctions;
}

}  // namespace

// One load for the whole story, as the 3D program does it once: the order of the checks is the
// order of the program's calls.
TEST(StrokonLibraryTest, LoadsEnumeratesItsOneClassAndShowsNoWindowWhileLoading)
{
    const std::vector<HWND> before = VisibleOwnWindows();
    const int threadsBefore = OwnThreadCount();
    HMODULE module = LoadLibraryA(STROKON_DLR_PATH);
    ASSERT_NE(module, nullptr) << GetLastError();
    // A window a thread of the entry routine would show comes a little later: give it the time
    // the splash screen takes to appear once started (well under a second).
    for (int i = 0; i < 75 && FindWindowA("_Strokon3D_splash_screen", nullptr) == nullptr; ++i)
        Sleep(20);
    EXPECT_EQ(VisibleOwnWindows(), before) << "the entry routine showed a window";

    const char* expected[] = {"LibDescription", "LibNumberClasses", "LibClassDesc", "LibVersion"};
    EXPECT_EQ(ExportCount(module), 4u);
    for (DWORD ordinal = 1; ordinal <= 4; ++ordinal) {
        EXPECT_EQ(ExportNameOfOrdinal(module, ordinal), expected[ordinal - 1]);
        EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(ordinal)), GetProcAddress(module, expected[ordinal - 1]));
    }

    const std::set<std::string> allowed = {"kernel32.dll", "user32.dll", "gdi32.dll",   "comctl32.dll",
                                           "comdlg32.dll", "shell32.dll", "msvcrt.dll", "advapi32.dll",
                                           "core.dll",     "geom.dll",    "mesh.dll",   "bmm.dll",
                                           "maxutil.dll"};
    for (const std::string& name : ImportedLibraries(module))
        EXPECT_TRUE(allowed.count(name) != 0) << name;

    auto description = reinterpret_cast<DescriptionFn>(reinterpret_cast<void*>(GetProcAddress(module, "LibDescription")));
    auto count = reinterpret_cast<CountFn>(reinterpret_cast<void*>(GetProcAddress(module, "LibNumberClasses")));
    auto classDesc = reinterpret_cast<ClassDescFn>(reinterpret_cast<void*>(GetProcAddress(module, "LibClassDesc")));
    auto version = reinterpret_cast<VersionFn>(reinterpret_cast<void*>(GetProcAddress(module, "LibVersion")));
    ASSERT_TRUE(description && count && classDesc && version);

    const char* text = description();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text).rfind("Strokon3D plug-in renderer.  See ", 0), 0u) << text;
    EXPECT_EQ(description(), text) << "one buffer for every call";
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(version(), 0x0BB80700u);
    EXPECT_EQ(classDesc(1), nullptr);
    EXPECT_EQ(classDesc(-1), nullptr);

    ClassDesc* cd = classDesc(0);
    ASSERT_NE(cd, nullptr);
    EXPECT_EQ(classDesc(0), cd);
    EXPECT_EQ(cd->IsPublic(), 1);
    EXPECT_STREQ(cd->ClassName(), "Strokon3D Renderer");
    EXPECT_STREQ(cd->Category(), "Strokon3D_Renderer");
    EXPECT_EQ(cd->SuperClassID(), 0xF00u);
    EXPECT_EQ(cd->ClassID(), Class_ID(0x7CB917B8, 0x36021843));
    EXPECT_EQ(cd->InitialRollupPageState(), 0x7FFFFFFFu);
    EXPECT_EQ(cd->InternalName(), nullptr);

    Animatable* renderer = static_cast<Animatable*>(cd->Create(FALSE));
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->SuperClassID(), 0xF00u);
    EXPECT_EQ(renderer->ClassID(), Class_ID(0x7CB917B8, 0x36021843));
    renderer->DeleteThis();

    // The first LibClassDesc started the splash screen; it goes by itself and lets go of the
    // module, so that the last FreeLibrary unloads it with nothing of it left running.
    HWND splash = nullptr;
    for (int i = 0; i < 100 && splash == nullptr; ++i) {
        splash = FindWindowA("_Strokon3D_splash_screen", nullptr);
        if (splash == nullptr)
            Sleep(20);
    }
    ASSERT_NE(splash, nullptr);
    RECT r;
    GetWindowRect(splash, &r);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 65);
    EXPECT_EQ(r.right - r.left, 250 + 2 * GetSystemMetrics(SM_CXBORDER));
    EXPECT_EQ(r.bottom - r.top, 300 + 2 * GetSystemMetrics(SM_CYBORDER));
    const LONG_PTR exStyle = GetWindowLongPtrA(splash, GWL_EXSTYLE);
    EXPECT_EQ(exStyle & (WS_EX_TOPMOST | WS_EX_TOOLWINDOW), LONG_PTR(WS_EX_TOPMOST | WS_EX_TOOLWINDOW));
    EXPECT_NE(GetWindowThreadProcessId(splash, nullptr), GetCurrentThreadId()) << "a thread of its own";
    for (int i = 0; i < 600 && IsWindow(splash); ++i)
        Sleep(20);
    EXPECT_FALSE(IsWindow(splash)) << "the splash screen is gone after two ticks of two seconds";
    FreeLibrary(module);
    for (int i = 0; i < 100 && GetModuleHandleA("Strokon3D.dlr") != nullptr; ++i)
        Sleep(20);
    EXPECT_EQ(GetModuleHandleA("Strokon3D.dlr"), nullptr);
    // Nothing of it runs on: its splash thread has ended, and its window hook on this thread is
    // gone (a message to a window of this thread would otherwise call into the freed module).
    int threadsAfter = OwnThreadCount();
    for (int i = 0; i < 100 && threadsAfter > threadsBefore; ++i) {
        Sleep(20);
        threadsAfter = OwnThreadCount();
    }
    EXPECT_EQ(threadsAfter, threadsBefore);
    HWND window = CreateWindowExA(0, "STATIC", "after unload", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("still here"));
    DestroyWindow(window);
}
