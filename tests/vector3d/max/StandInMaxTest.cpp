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

// A file that cannot be opened gives an empty list, so a run that left no report fails the
// comparison or the line count in the tests.
std::vector<std::string> Lines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// Runs the command line to its end and answers its exit code: -1 when the process could not be
// started, 99 when it had to be ended after two minutes. The string is taken by value because
// CreateProcessA wants a buffer it may write to.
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
    // TerminateProcess returns before the process is gone; without this second wait the exit code
    // could still read as STILL_ACTIVE. After a normal end it returns at once.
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
    // With the outputs of an earlier run gone, whatever is read below comes from this run.
    for (const std::string& f : {swf, bmp, report})
        DeleteFileA(f.c_str());
    std::string dlr = STANDIN_MAX_PATH;
    // The plug-in is looked for beside the program: "C:\bin\a.exe" gives "C:\bin\Strokon3D.dlr".
    // Without a separator, npos + 1 wraps to 0 and the bare file name is left.
    dlr = dlr.substr(0, dlr.find_last_of("\\/") + 1) + "Strokon3D.dlr";

    const int code = RunProgram("\"" + std::string(STANDIN_MAX_PATH) + "\" --dlr \"" + dlr + "\" --swf \"" + swf +
                                "\" --bmp \"" + bmp + "\" --frames 2 --size 160x120 --answer-boxes --report \"" +
                                report + "\"");
    EXPECT_EQ(code, 0);
    // The whole report is compared, so an extra line, such as a second message box, fails as well.
    const std::vector<std::string> expected = {"class=Strokon3D Renderer", "category=Strokon3D_Renderer", "frame0=1",
                                               "frame1=1", "box=Rendered to file '" + swf + "'."};
    EXPECT_EQ(Lines(report), expected);

    swf_test::File file = swf_test::Parse(swf_test::ReadBytes(swf));
    EXPECT_EQ(file.error, "");
    int showFrames = 0;
    // Tag code 1 is ShowFrame, which ends each frame of a movie; two frames asked for must give
    // two.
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

// An output the file system cannot take fails the run: no frame answers success, the box says why
// and what to change, and no file appears under another name.
TEST(StandInMaxTest, AnOutputThatCannotBeWrittenFailsTheRunAndSaysWhatToChange)
{
    CreateDirectoryA(VECTOR3D_SWF_DIR, nullptr);
    const std::string dir = std::string(VECTOR3D_SWF_DIR) + "\\standin_max_bad";
    CreateDirectoryA(dir.c_str(), nullptr);
    const std::string taken = dir + "\\taken.swf";  // a folder where the movie should go
    CreateDirectoryA(taken.c_str(), nullptr);
    WIN32_FIND_DATAA found;
    // The patterns are the first letters of the two long names below, so they also match any
    // cut-off form of them.
    for (const char* pattern : {"\\n*", "\\h*"}) {  // left by an earlier run
        HANDLE h = FindFirstFileA((dir + pattern).c_str(), &found);
        // FindFirstFileA has already filled in the first match, so the body runs before
        // FindNextFileA; cFileName carries no folder.
        for (bool more = h != INVALID_HANDLE_VALUE; more; more = FindNextFileA(h, &found) != FALSE)
            DeleteFileA((dir + "\\" + found.cFileName).c_str());
        if (h != INVALID_HANDLE_VALUE)
            FindClose(h);
    }
    // 240 letters are a valid file name, but folder, separator and extension bring the path to at
    // least 261 characters, past MAX_PATH (260). The 300 letters below are too long for a name by
    // themselves.
    const std::string longName(240, 'n');
    const std::string hugeName(300, 'h');
    struct Case {
        std::string swf, reason;
    } cases[] = {
        {dir + "\\missing\\out.swf", "The folder '" + dir + "\\missing' does not exist."},
        {taken, "The file '" + taken + "' cannot be written"},
        {dir + "\\" + longName + ".swf", "The output file name is too long"},
        {dir + "\\" + hugeName + ".swf", "The output file name is too long"},
    };
    std::string dlr = STANDIN_MAX_PATH;
    dlr = dlr.substr(0, dlr.find_last_of("\\/") + 1) + "Strokon3D.dlr";
    const std::string report = dir + "-report.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.swf.substr(0, 80));
        // Otherwise a run that wrote no report would be judged by the previous case's.
        DeleteFileA(report.c_str());
        const int code = RunProgram("\"" + std::string(STANDIN_MAX_PATH) + "\" --dlr \"" + dlr + "\" --swf \"" + c.swf +
                                    "\" --frames 2 --size 80x60 --answer-boxes --report \"" + report + "\"");
        EXPECT_EQ(code, 1);
        const std::vector<std::string> lines = Lines(report);
        // Class, category, two frames and the first line of the box; the indexes below rely on
        // these five.
        ASSERT_GE(lines.size(), 5u);
        EXPECT_EQ(lines[2], "frame0=0");
        EXPECT_EQ(lines[3], "frame1=0");
        std::string box = lines[4];  // one box, its text over several lines
        for (size_t i = 5; i < lines.size(); ++i)
            box += "\n" + lines[i];
        // The search starts at 4 to step over the box's own "box=", so a hit means a second box.
        EXPECT_EQ(box.find("box=", 4), std::string::npos) << box;
        EXPECT_EQ(box.rfind("box=Unable to access the file specified in the Render Scene dialog.", 0), 0u) << box;
        EXPECT_NE(box.find(c.reason), std::string::npos) << box;
        EXPECT_NE(box.find("Choose "), std::string::npos) << box;
    }
    // Nothing was written under a shortened name.
    for (const char* pattern : {"\\n*", "\\h*"}) {
        HANDLE h = FindFirstFileA((dir + pattern).c_str(), &found);
        // No match is the pass; the name is printed only on failure, when the call has filled it
        // in.
        EXPECT_EQ(h, INVALID_HANDLE_VALUE) << found.cFileName;
        if (h != INVALID_HANDLE_VALUE)
            FindClose(h);
    }
}
