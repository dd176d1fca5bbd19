// Runs the stand-in Premiere host as its own process (a copy under any name, in a scratch folder
// with the chosen helper library beside it) and reads back the key=value report it writes.
#pragma once
#include "tests/loader/ScratchFolder.h"

#include <windows.h>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

class StandInRun {
public:
    // The folder holds `exeName` (a copy of the stand-in) and, unless helperPath is null, the
    // helper library as preminfo.dll. An empty name runs the built program itself, beside its own
    // helper library, as the main job does.
    StandInRun(const std::string& exeName, const char* helperPath)
    {
        if (exeName.empty()) {
            mExe = ScratchFolder::WindowsPath(ZFX_STANDIN_PREMIERE);
            return;
        }
        mExe = mFolder.Copy(ScratchFolder::WindowsPath(ZFX_STANDIN_PREMIERE), exeName);
        if (helperPath != nullptr)
            mFolder.Copy(ScratchFolder::WindowsPath(helperPath), "preminfo.dll");
    }
    ~StandInRun()
    {
        // What the program wrote: its report and frames.
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA(mFolder.PathOf("*.*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::string name = found.cFileName;
                if (name.size() > 4 && (name.substr(name.size() - 4) == ".bmp" || name.substr(name.size() - 4) == ".zfx" ||
                                       name == "report.txt"))
                    DeleteFileA(mFolder.PathOf(name).c_str());
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
    }
    StandInRun(const StandInRun&) = delete;
    StandInRun& operator=(const StandInRun&) = delete;

    ScratchFolder& Folder() { return mFolder; }
    bool Ready() const { return !mExe.empty(); }

    // Runs the copy with `arguments`, its frames and report going to the scratch folder; answers
    // the exit code, or -1 when it could not be started or did not end within the time allowed
    // (it is then stopped).
    int Run(const std::string& arguments, DWORD timeoutMs = 60000)
    {
        // A set-up call's editor saves the preferences, which later renders read: each run leaves
        // them as it found them.
        const IniKeeper preferences;
        mReport.clear();
        std::string command = "\"" + mExe + "\" --out \"" + mFolder.Path() + "\" --report \"" +
                              mFolder.PathOf("report.txt") + "\" --answer-boxes " + arguments;
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, mFolder.Path().c_str(),
                            &startup, &process))
            return -1;
        DWORD exitCode = DWORD(-1);
        if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0) {
            GetExitCodeProcess(process.hProcess, &exitCode);
        } else {
            TerminateProcess(process.hProcess, 99);
            WaitForSingleObject(process.hProcess, 10000);
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        std::ifstream report(mFolder.PathOf("report.txt"));
        std::string line;
        while (std::getline(report, line)) {
            const size_t equals = line.find('=');
            if (equals != std::string::npos)
                mReport[line.substr(0, equals)] = line.substr(equals + 1);
        }
        return int(exitCode);
    }

    // A report value; empty when the program did not report it.
    std::string Report(const std::string& key) const
    {
        auto it = mReport.find(key);
        return it == mReport.end() ? std::string() : it->second;
    }

private:
    // ZelkoFX.ini in the Windows folder, put back as it was (or removed) when the keeper goes.
    class IniKeeper {
    public:
        IniKeeper()
        {
            char folder[MAX_PATH] = {};
            const UINT n = GetWindowsDirectoryA(folder, MAX_PATH);
            if (n == 0 || n >= MAX_PATH)
                return;
            mPath = std::string(folder, n) + "\\ZelkoFX.ini";
            std::ifstream in(mPath, std::ios::binary);
            mExisted = bool(in);
            if (mExisted)
                mBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        ~IniKeeper()
        {
            if (mPath.empty())
                return;
            if (!mExisted) {
                DeleteFileA(mPath.c_str());
                return;
            }
            std::ofstream out(mPath, std::ios::binary | std::ios::trunc);
            out.write(mBytes.data(), std::streamsize(mBytes.size()));
        }
        IniKeeper(const IniKeeper&) = delete;
        IniKeeper& operator=(const IniKeeper&) = delete;

    private:
        std::string mPath;
        bool mExisted = false;
        std::string mBytes;
    };

    ScratchFolder mFolder;
    std::string mExe;
    std::map<std::string, std::string> mReport;
};
