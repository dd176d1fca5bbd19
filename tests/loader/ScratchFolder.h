// A fresh folder under the temporary folder, with copies of built files in it; removed with
// everything copied into it when the object goes (free the modules loaded from it first).
#pragma once
#include <windows.h>
#include <string>
#include <vector>

class ScratchFolder {
public:
    ScratchFolder()
    {
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        static LONG serial = 0;
        for (int attempt = 0; attempt < 100 && mPath.empty(); ++attempt) {
            std::string path = std::string(temp) + "zfx-loader-" + std::to_string(GetCurrentProcessId()) + "-" +
                               std::to_string(InterlockedIncrement(&serial));
            if (CreateDirectoryA(path.c_str(), nullptr))
                mPath = path;
        }
    }
    ~ScratchFolder()
    {
        for (const std::string& f : mFiles)
            DeleteFileA(f.c_str());
        if (!mPath.empty())
            RemoveDirectoryA(mPath.c_str());
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return mPath; }
    std::string PathOf(const std::string& name) const { return mPath + "\\" + name; }

    // Copies `source` in under `name`; answers the copy's full path, empty on failure.
    std::string Copy(const std::string& source, const std::string& name)
    {
        std::string target = PathOf(name);
        if (mPath.empty() || !CopyFileA(source.c_str(), target.c_str(), FALSE))
            return std::string();
        mFiles.push_back(target);
        return target;
    }

    // A build path under Wine ("Z:/...") with the system's separators.
    static std::string WindowsPath(const char* path)
    {
        std::string p(path);
        for (char& c : p)
            if (c == '/')
                c = '\\';
        return p;
    }

private:
    std::string mPath;
    std::vector<std::string> mFiles;
};
