// Reader of single frames of a QuickTime movie through the QuickTime layer, drawn by QuickTime
// straight into the world's pixels. Frame n lies n / frame rate seconds into the movie.
#pragma once
#include "media/FileOpen.h"
#include "media/ImageFile.h"
#include "sdk/quicktime/QuickTimeClient.h"

class FileSpec;

class QuickTimeFile : public VideoFile {
public:
    // Loads the QuickTime layer, enters the movie toolbox and, for a QuickTime name, opens the
    // movie (with the default media folder retry). Never fails outright.
    QuickTimeFile(FileSpec& file, float frameRate, bool optionFlag);
    ~QuickTimeFile() override;

    // The QuickTime layer is there and the name has a QuickTime extension: the movie front keeps
    // this reader only then.
    bool IsAccepted() const { return mAccepted; }
    static bool IsQuickTimeName(const FileSpec& file);

    // Without a movie: why it could not be opened (never 0). -50 no world, -108 a world that cannot be sized, or
    // QuickTime's error of the failing step.
    OSErr Read(XGWorld* world) override;
    // The error word, else QuickTime's last error (-4 when QuickTime is missing).
    OSErr GetError() override;
    bool IsOpen() override { return mMovie != nullptr; }
    int32_t GetFrameCount() override;
    // The movie time of the current frame, kept before the movie's last time unit.
    TimeValue CurrentFrameTime();

    // Keeps the movie file reference, sign-extended, while the constructor runs.
    class Opener : public FileOpen {
    public:
        Opener() : FileOpen(false) {}
        ~Opener() override { Close(); }
        bool Open(ConstStr255Param path) override;
        void Close();
    };

private:
    Movie mMovie = nullptr;
    OSErr mError = noErr;
    bool mAccepted = false;
};
