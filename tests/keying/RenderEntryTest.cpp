// The Premiere-format plug-in files through the stand-in keying host: their resources, the
// render call with and without settings, other selectors, and the set-up call's early failures.
#include "keying/composite/CompositeRecord.h"
#include "keying/grain/GrainRecord.h"
#include "testhosts/keying/StandInKeyingHost.h"
#include "tests/keying/KeyingTestSupport.h"
#include "testhosts/MessageBoxWatcher.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

using keying_test::Preminfo;
using keying_test::WindowsPath;

namespace {

void Noise(KeyingFrame& f, unsigned seed)
{
    std::mt19937 random(seed);
    for (uint8_t& b : f.Bytes())
        b = uint8_t(random());
}

std::vector<uint8_t> ResourceBytes(HMODULE module, const char* type, int id)
{
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
    if (found == nullptr)
        return std::vector<uint8_t>();
    HGLOBAL loaded = LoadResource(module, found);
    const uint8_t* p = static_cast<const uint8_t*>(LockResource(loaded));
    return std::vector<uint8_t>(p, p + SizeofResource(module, found));
}

std::vector<uint8_t> Bytes(std::initializer_list<int> values, const char* text = nullptr)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(uint8_t(v));
    if (text != nullptr)
        out.insert(out.end(), text, text + std::strlen(text));
    return out;
}

// Ids of the threads of this process now.
std::set<DWORD> ThreadIdsOfThisProcess()
{
    std::set<DWORD> ids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return ids;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId())
            ids.insert(entry.th32ThreadID);
    CloseHandle(snapshot);
    return ids;
}

int ThreadsOfThisProcess()
{
    const std::set<DWORD> ids = ThreadIdsOfThisProcess();
    return ids.empty() ? -1 : int(ids.size());
}

// The zones a plug-in in this process renders with: its processors, at most those it may run on.
int ZonesOfThisProcess()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    DWORD_PTR process = 0, system = 0;
    int zones = int(info.dwNumberOfProcessors);
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        int bits = 0;
        for (; process != 0; process &= process - 1)
            ++bits;
        zones = std::min(zones, bits);
    }
    return std::min(std::max(zones, 1), 20);
}

}  // namespace

// The zone threads are kept across frames. A host that frees the plug-in ends no thread under the
// system's loader lock: the parked threads hold the module until they end by themselves (exit
// code 1, never stopped from outside), and the module goes with the last of them.
TEST(KeyingPlugins, ZoneThreadsLiveAcrossFramesAndEndByThemselvesAfterTheHostFreesThePlugin)
{
    const int zones = ZonesOfThisProcess();
    if (zones < 2)
        GTEST_SKIP() << "one processor: every frame is one zone on the calling thread";
    const int before = ThreadsOfThisProcess();
    ASSERT_GT(before, 0);
    const std::string file = WindowsPath(ZFX_FX_VOSKR);
    std::vector<HANDLE> zoneThreads;
    {
        StandInKeyingHost host(Preminfo(), file, 64, 48);
        ASSERT_TRUE(host.Loaded());
        keying::composite::CntrlRecord r = {};
        keying::composite::CompositeSetDefaults(r);
        host.SetSettings(&r, int32_t(sizeof r));
        Noise(host.Source1(), 1);
        Noise(host.Source2(), 2);
        const int loaded = ThreadsOfThisProcess();
        // The first frame is timed on the calling thread alone; the second tries the zones'
        // threads.
        EXPECT_EQ(host.Call(0), 0);
        EXPECT_EQ(ThreadsOfThisProcess(), loaded);
        const std::set<DWORD> without = ThreadIdsOfThisProcess();
        EXPECT_EQ(host.Call(0), 0);
        // One thread for every zone but the calling thread's, kept after the call...
        EXPECT_EQ(ThreadsOfThisProcess(), loaded + zones - 1);
        for (DWORD id : ThreadIdsOfThisProcess())
            if (without.count(id) == 0)
                zoneThreads.push_back(OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, id));
        // ...and kept for the next frames rather than joined by new ones, wherever they run.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(host.Call(0), 0);
        EXPECT_EQ(ThreadsOfThisProcess(), loaded + zones - 1);
    }
    ASSERT_EQ(int(zoneThreads.size()), zones - 1);
    // The host has freed the plug-in: its threads end by themselves and the module goes with them.
    for (HANDLE thread : zoneThreads) {
        ASSERT_NE(thread, nullptr);
        ASSERT_EQ(WaitForSingleObject(thread, 15000), WAIT_OBJECT_0);
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeThread(thread, &code));
        EXPECT_EQ(code, 1u) << "a zone thread was stopped from outside";
        CloseHandle(thread);
    }
    EXPECT_EQ(GetModuleHandleA(file.c_str()), nullptr);
    for (int i = 0; i < 100 && ThreadsOfThisProcess() != before; ++i)
        Sleep(50);
    EXPECT_EQ(ThreadsOfThisProcess(), before);
}

TEST(KeyingPlugins, HostResourcesHoldTheirBytes)
{
    struct Case {
        const char* path;
        const char* name;
        const char* type;
        const char* versionType;
    };
    const Case cases[] = {{ZFX_FX_VOSKR, "Voskar", "XFPS", "FXVS"},
                          {ZFX_FL_SPKLR, "Specklor", "tlFV", "FLVS"},
                          {ZFX_FX_LVLUX, "Levelux", "XFPS", "FXVS"}};
    for (const Case& c : cases) {
        HMODULE m = LoadLibraryExA(WindowsPath(c.path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(m, nullptr) << c.path;
        EXPECT_EQ(ResourceBytes(m, "TEXT", 1000), Bytes({0, 0}, c.name)) << c.name;
        EXPECT_EQ(ResourceBytes(m, "TYPE", 1000), Bytes({0, 0}, c.type)) << c.name;
        EXPECT_EQ(ResourceBytes(m, c.versionType, 1000), Bytes({0, 0, 2, 0})) << c.name;
        EXPECT_EQ(ResourceBytes(m, "FOPT", 1000), Bytes({0, 0, 0, 0, 0x2E, 0, 0, 0, 0, 0})) << c.name;
        EXPECT_EQ(ResourceBytes(m, "FXDF", 5), Bytes({0, 0, 'W', 'I', '0', '9', 0})) << c.name;
        EXPECT_EQ(ResourceBytes(m, "FXDF", 10), Bytes({0, 0, 'W', 'I', '0', '8', 0})) << c.name;
        EXPECT_NE(FindResourceA(m, MAKEINTRESOURCEA(1000), MAKEINTRESOURCEA(5)), nullptr) << "dialog 1000";
        EXPECT_NE(FindResourceA(m, MAKEINTRESOURCEA(1001), MAKEINTRESOURCEA(5)), nullptr) << "dialog 1001";
        FreeLibrary(m);
    }
    HMODULE voskar = LoadLibraryExA(WindowsPath(ZFX_FX_VOSKR).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    EXPECT_EQ(ResourceBytes(voskar, "TEXT", 1001), Bytes({0, 0}, "Composites Image A into Image B."));
    FreeLibrary(voskar);
}

TEST(KeyingPlugins, NeverSetUpTheFramePassesThrough)
{
    for (const char* path : {ZFX_FX_VOSKR, ZFX_FL_SPKLR, ZFX_FX_LVLUX}) {
        for (bool utilities : {true, false}) {
            StandInKeyingHost host(Preminfo(), WindowsPath(path), 23, 11);
            ASSERT_TRUE(host.Loaded()) << path;
            Noise(host.Source1(), 5);
            Noise(host.Source2(), 6);
            host.withUtilities = utilities;
            EXPECT_EQ(host.Call(0), 0) << path;
            EXPECT_EQ(host.Destination().Bytes(), host.Source1().Bytes()) << path;
            EXPECT_EQ(host.Copies(), utilities ? 1 : 0) << path;
            EXPECT_EQ(host.Settings(), nullptr);
        }
    }
}

TEST(KeyingPlugins, OtherSelectorsDoNothing)
{
    StandInKeyingHost host(Preminfo(), WindowsPath(ZFX_FX_VOSKR), 8, 8);
    Noise(host.Destination(), 3);
    const std::vector<uint8_t> before = host.Destination().Bytes();
    const std::string log = host.PreminfoLog();
    for (int16_t selector : {int16_t(7), int16_t(2), int16_t(-1)}) {
        EXPECT_EQ(host.Call(selector), 0) << selector;
        EXPECT_TRUE(host.RecordUntouched()) << selector;
    }
    EXPECT_EQ(host.Destination().Bytes(), before);
    EXPECT_EQ(host.PreminfoLog(), log);
}

TEST(KeyingPlugins, RenderKeysWithTheHostsSettings)
{
    // Pure backing over a flat background gives the background; the record's matte level is
    // written back into the host's settings (95 for the default).
    StandInKeyingHost host(Preminfo(), WindowsPath(ZFX_FX_VOSKR), 16, 9);
    keying::composite::CntrlRecord r = {};
    keying::composite::CompositeSetDefaults(r);
    host.SetSettings(&r, int32_t(sizeof r));
    host.Source1().Fill(50, 100, 200);
    host.Source2().Fill(10, 20, 30);
    EXPECT_EQ(host.Call(0), 0);
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const uint8_t* p = host.Destination().At(x, y);
            ASSERT_EQ(p[2], 10);
            ASSERT_EQ(p[1], 20);
            ASSERT_EQ(p[0], 30);
            ASSERT_EQ(p[3], 0);
        }
    keying::composite::CntrlRecord after;
    std::memcpy(&after, host.SettingsBytes(int32_t(sizeof after)).data(), sizeof after);
    EXPECT_EQ(after.backingMatteLevel, 95.0f);

    // The filter build reads its one source from the filter record.
    StandInKeyingHost grain(Preminfo(), WindowsPath(ZFX_FL_SPKLR), 16, 9);
    ASSERT_TRUE(grain.IsFilter());
    keying::grain::CntrlRecord g = {};
    keying::grain::GrainSetDefaults(g);
    g.masterOffset = 1;
    grain.SetSettings(&g, int32_t(sizeof g));
    grain.Source1().Fill(50, 100, 200);
    EXPECT_EQ(grain.Call(0), 0);
    EXPECT_EQ(grain.Destination().At(5, 5)[3], 255);
    EXPECT_EQ(grain.Destination().At(5, 5)[0], 200);
}

TEST(KeyingPlugins, SetupWithoutTheFrameCallbackIsRefused)
{
    StandInKeyingHost host(Preminfo(), WindowsPath(ZFX_FX_VOSKR), 8, 8);
    host.withFetch = false;
    MessageBoxWatcher boxes("PROBLEM", IDOK);
    EXPECT_EQ(host.Call(1), 1);
    EXPECT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.LastText(), "Callback function not found, check Fopt resource.");
    EXPECT_EQ(host.Settings(), nullptr);
    EXPECT_EQ(host.PreminfoLog().find("KeyNewHandle"), std::string::npos);
}

TEST(KeyingPlugins, SetupWithoutItsDialogRecordUnlocksAndLeavesNoHook)
{
    keying_test::ScratchDirectory scratch;
    {
        StandInKeyingHost host(Preminfo(), WindowsPath(ZFX_FX_VOSKR), 8, 8);
        host.SetPointerLimit(100);
        MessageBoxWatcher boxes("PROBLEM", IDOK);
        EXPECT_EQ(host.Call(1), 1);
        EXPECT_EQ(boxes.LastText(), "Memory allocation of GUIrecord failed.");
        EXPECT_EQ(host.KeyingState().lockedHandles, 0);
        EXPECT_EQ(host.KeyingState().livePointers, 0);
        // The record made for the new effect went with the failure: the effect is as it was.
        EXPECT_EQ(host.Settings(), nullptr);
        EXPECT_EQ(host.LiveHandles(), 0);
        host.SetPointerLimit(0);
    }
    // The plug-in is unloaded. A keyboard hook of it left on this thread would be called when a
    // key reaches the thread: into nothing on Windows, and Wine loads the module again for it.
    ASSERT_EQ(GetModuleHandleA("FX-VOSKR.prm"), nullptr);
    EXPECT_TRUE(keying_test::KeyReachesThisThread());
    EXPECT_EQ(GetModuleHandleA("FX-VOSKR.prm"), nullptr);
}

// The host states the size of its settings handle: a record shorter than the effect's is never
// read past. A render passes the frame through, as for an effect never set up; a set-up grows the
// handle to the record's size and starts it afresh from the preference file's defaults.
TEST(KeyingPlugins, ARecordShorterThanTheHostSaysIsNeverReadPast)
{
    keying::composite::CntrlRecord defaults = {};
    keying::composite::CompositeSetDefaults(defaults);
    const int32_t size = int32_t(sizeof defaults);
    std::vector<uint8_t> stranger(sizeof defaults, 0x5A);  // no record the effect would make
    {
        StandInKeyingHost host(Preminfo(), WindowsPath(ZFX_FX_VOSKR), 12, 7);
        host.SetSettings(stranger.data(), size - 8);
        Noise(host.Source1(), 7);
        Noise(host.Source2(), 8);
        EXPECT_EQ(host.Call(0), 0);
        EXPECT_EQ(host.Destination().Bytes(), host.Source1().Bytes());
        EXPECT_EQ(host.SettingsBytes(size - 8), std::vector<uint8_t>(stranger.begin(), stranger.end() - 8));
    }
    keying_test::ScratchDirectory scratch;  // no preference file: the defaults
    StandInKeyingHost host(Preminfo(), WindowsPath(ZFX_FX_VOSKR), 8, 8);
    host.SetSettings(stranger.data(), 16);
    host.SetPointerLimit(100);  // the set-up stops at its dialog record, after the settings
    MessageBoxWatcher boxes("PROBLEM", IDOK);
    EXPECT_EQ(host.Call(1), 1);
    EXPECT_EQ(boxes.LastText(), "Memory allocation of GUIrecord failed.");
    const std::vector<uint8_t> record = host.SettingsBytes(size);
    EXPECT_EQ(record, std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&defaults),
                                           reinterpret_cast<const uint8_t*>(&defaults) + size));
    host.SetPointerLimit(0);
}
