// The keying plug-ins through the stand-in host programs, as the main job runs them: each set-up
// dialog opens through its host family's set-up call (the Premiere stand-in calls the grain
// removal filter through xFilter), a set-up cancelled on a new effect leaves it without settings,
// and each AVX plug-in gets the foreground on the input it reads it from.
#include "tests/support/BmpPixels.h"
#include "tests/testhosts/StandInRun.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

struct Plugin {
    const char* prm;
    const char* effect;
    const char* title;
};
const Plugin kPlugins[] = {
    {ZFX_FX_VOSKR, "composite", "VOSKAR Image Compositing"},
    {ZFX_FL_SPKLR, "grain", "VOSKAR  Specklor"},
    {ZFX_FX_LVLUX, "correction", "VOSKAR  Levelux"},
};

// Runs a program beside its own helper libraries with the folder as its current folder; the exit
// code, -1 when it did not end in time.
int RunProgram(const std::string& command, const std::string& folder)
{
    std::string line = command;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup, &process))
        return -1;
    DWORD exitCode = DWORD(-1);
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process.hProcess, &exitCode);
    } else {
        TerminateProcess(process.hProcess, 99);
        WaitForSingleObject(process.hProcess, 10000);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return int(exitCode);
}

std::map<std::string, std::string> ReadReport(const std::string& path)
{
    std::map<std::string, std::string> report;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            report[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return report;
}

void RemoveFiles(ScratchFolder& folder, std::initializer_list<const char*> patterns)
{
    for (const char* pattern : patterns) {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA(folder.PathOf(pattern).c_str(), &found);
        for (BOOL more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileA(search, &found))
            DeleteFileA(folder.PathOf(found.cFileName).c_str());
        if (search != INVALID_HANDLE_VALUE)
            FindClose(search);
    }
}

}  // namespace

TEST(KeyingStandInHosts, ThePremiereHostOpensEachDialogAndACancelLeavesNoSettings)
{
    for (const Plugin& plugin : kPlugins) {
        SCOPED_TRACE(plugin.prm);
        StandInRun run("", nullptr);
        const std::string prm = Quoted(ScratchFolder::WindowsPath(plugin.prm));
        const std::string common = " --size 160x120 --frames 10 --times 0.5 --prm " + prm;
        ASSERT_EQ(run.Run("--no-setup --name plain" + common), 0);
        const std::string untouched = run.Report("centre.1");
        ASSERT_EQ(run.Run("--setup pictures --name keyer" + common), 0);
        EXPECT_EQ(run.Report("setup"), "1");
        EXPECT_EQ(run.Report("setup.dialog").rfind(plugin.title, 0), 0u) << run.Report("setup.dialog");
        EXPECT_EQ(run.Report("setup.settings"), "none");
        // The dialog is the set-up watcher's, not a box to answer.
        EXPECT_EQ(run.Report("boxes"), "0");
        const BmpPixels dialog = ReadBmpPixels(run.Report("dialog.picture.2"));
        EXPECT_GT(dialog.width, 320);
        EXPECT_GT(dialog.height, 240);
        // Still never set up: the render passes the frame through.
        EXPECT_EQ(run.Report("render.1"), "0");
        EXPECT_EQ(run.Report("centre.1"), untouched);
        RemoveFiles(run.Folder(), {"Preference.*"});
    }
}

TEST(KeyingStandInHosts, TheKeyingHostOpensEachDialogThroughItsSetUpCall)
{
    for (const Plugin& plugin : kPlugins) {
        SCOPED_TRACE(plugin.prm);
        ScratchFolder folder;
        const std::string report = folder.PathOf("report.txt");
        const std::string command = Quoted(ScratchFolder::WindowsPath(ZFX_STANDIN_KEYING)) + " --plugin " +
                                    Quoted(ScratchFolder::WindowsPath(plugin.prm)) + " --effect " + plugin.effect +
                                    " --size 64x48 --answer-boxes --setup quit --out " + Quoted(folder.Path()) +
                                    " --report " + Quoted(report);
        // A new effect: cancelled, it stays without settings and passes the frame through.
        ASSERT_EQ(RunProgram(command, folder.Path()), 0);
        std::map<std::string, std::string> r = ReadReport(report);
        EXPECT_EQ(r["setup"], "1");
        EXPECT_EQ(r["setup.dialog"].rfind(plugin.title, 0), 0u) << r["setup.dialog"];
        EXPECT_EQ(r["settings.after.setup"], "none");
        EXPECT_EQ(r["passed.through"], "1");
        EXPECT_EQ(r["boxes"], "0");
        // An effect with settings keeps them.
        ASSERT_EQ(RunProgram(command + " --with-settings", folder.Path()), 0);
        r = ReadReport(report);
        EXPECT_EQ(r["setup"], "1");
        EXPECT_EQ(r["settings.after.setup"], "present");
        EXPECT_EQ(r["passed.through"], "0");
        RemoveFiles(folder, {"*.bmp", "report.txt", "Preference.*"});
    }
}

// The program's foreground: a grey disc (150, 140, 130) before a blue backing whose blue runs from
// 180 at the left; its background: red from the left, blue from the top, green 128.
TEST(KeyingStandInHosts, EachAvxPluginShowsTheForegroundItIsGiven)
{
    const uint32_t foregroundCorner = 0x3264B4, disc = 0x968C82, backgroundCorner = 0x008000;
    struct Case {
        const char* plugin;
        int views;
        int backgroundView;  // -1: none
    };
    const Case cases[] = {{ZFX_VOSKAR_AVX, 4, 2}, {ZFX_LEVELUX_AVX, 4, 2}, {ZFX_SPECKLOR_AVX, 3, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plugin);
        ScratchFolder folder;
        const std::string command = Quoted(ScratchFolder::WindowsPath(ZFX_STANDIN_AVX)) + " --plugin " +
                                    Quoted(ScratchFolder::WindowsPath(c.plugin)) + " --size 64x48 --name v --out " +
                                    Quoted(folder.Path());
        ASSERT_EQ(RunProgram(command, folder.Path()), 0);
        const BmpPixels foreground = ReadBmpPixels(folder.PathOf("v-view0.bmp"));
        ASSERT_EQ(foreground.width, 64);
        EXPECT_EQ(foreground.At(0, 0), foregroundCorner);
        EXPECT_EQ(foreground.At(32, 24), disc);
        if (c.backgroundView >= 0) {
            EXPECT_EQ(ReadBmpPixels(folder.PathOf("v-view" + std::to_string(c.backgroundView) + ".bmp")).At(0, 0),
                      backgroundCorner);
        }
        // Every view of the list, and no more.
        for (int view = 0; view < 4; ++view)
            EXPECT_EQ(GetFileAttributesA(folder.PathOf("v-view" + std::to_string(view) + ".bmp").c_str()) !=
                          INVALID_FILE_ATTRIBUTES,
                      view < c.views)
                << view;
        RemoveFiles(folder, {"*.bmp"});
    }
}
