// The stand-in 3D program loads the plug-in file and scripts a run of its small scene to an SWF
// movie, as the demo does.
#include "../SwfReader.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

int RunProgram(std::string command)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    DWORD exitCode = DWORD(-1);
    if (WaitForSingleObject(process.hProcess, 120000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 99);
    WaitForSingleObject(process.hProcess, 10000);
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return int(exitCode);
}

}  // namespace

TEST(StandInMaxTest, ScriptsTwoFramesToAMovieThroughThePluginFile)
{
    CreateDirectoryA(VECTOR3D_SWF_DIR, nullptr);
    const std::string base = std::string(VECTOR3D_SWF_DIR) + "\\standin_max";
    const std::string swf = base + ".swf", bmp = base + ".bmp", report = base + "-report.txt";
    for (const std::string& f : {swf, bmp, report})
        DeleteFileA(f.c_str());
    std::string dlr = STANDIN_MAX_PATH;
    dlr = dlr.substr(0, dlr.find_last_of("\\/") + 1) + "Strokon3D.dlr";

    const int code = RunProgram("\"" + std::string(STANDIN_MAX_PATH) + "\" --dlr \"" + dlr + "\" --swf \"" + swf +
                                "\" --bmp \"" + bmp + "\" --frames 2 --size 160x120 --answer-boxes --report \"" +
                                report + "\"");
    EXPECT_EQ(code, 0);
    const std::vector<std::string> expected = {"class=Strokon3D Renderer", "category=Strokon3D_Renderer", "frame0=1",
                                               "frame1=1", "box=Rendered to file '" + swf + "'."};
    EXPECT_EQ(Lines(report), expected);

    swf_test::File file = swf_test::Parse(swf_test::ReadBytes(swf));
    EXPECT_EQ(file.error, "");
    int showFrames = 0;
    for (const swf_test::Tag& t : file.tags)
        showFrames += t.code == 1 ? 1 : 0;
    EXPECT_EQ(showFrames, 2);
    EXPECT_NE(GetFileAttributesA(bmp.c_str()), INVALID_FILE_ATTRIBUTES);
    // The independent parser reads it too (vector3d_swf_parse).
    if (std::FILE* f = std::fopen((swf + ".tags").c_str(), "wb")) {
        const std::string listing = swf_test::Listing(file);
        std::fwrite(listing.data(), 1, listing.size(), f);
        std::fclose(f);
    }
}
