// Reader of PICT pictures: a QuickTime graphics importer draws the picture straight into the
// world's pixels, at the picture's own bounds (which need not start at the origin).
#pragma once
#include "media/FileOpen.h"
#include "media/ImageFile.h"
#include "sdk/quicktime/QuickTimeClient.h"

class FileSpec;

class PictFile : public ImageFile {
public:
    // Loads the QuickTime layer first (false when it cannot), then the lower-cased extension begins
    // with ".pic" or ".pct".
    static bool IsPictName(const FileSpec& file);

    // Opens an importer for the file (with the default media folder retry); when none comes, the
    // error word is QuickTime's last error (-4 when QuickTime is missing).
    explicit PictFile(FileSpec& file);
    ~PictFile() override;

    // Not open: the error word. -50 no world, -108 a world that cannot be sized, -36 when
    // QuickTime cannot draw into the world or the draw fails.
    OSErr Read(XGWorld* world) override;
    OSErr GetError() override { return mError; }
    bool IsOpen() override { return mOpener.IsOpen(); }

    // Holds the importer while open; -9995 from the importer search counts as success.
    class PictOpener : public FileOpen {
    public:
        PictOpener() : FileOpen(false) {}
        ~PictOpener() override { Close(); }
        bool Open(ConstStr255Param path) override;
        void Close();
        ComponentInstance importer = nullptr;
    };

private:
    PictOpener mOpener;
    OSErr mError = noErr;
};
