// Reader of Windows bitmap files. The file is opened by its stored path inside each read (no retry
// in the default media folder) and widened to 32 bits per pixel by the porting layer's DIB image.
#pragma once
#include "media/ImageFile.h"
#include <string>

class FileSpec;

class BitmapFile : public ImageFile {
public:
    // The lower-cased extension begins with ".bmp", ".dib" or ".bitmap".
    static bool IsBitmapName(const FileSpec& file);

    explicit BitmapFile(const FileSpec& file);
    ~BitmapFile() override;

    // -50 no world, -36 a file that cannot be read (missing, truncated, lying or unsupported
    // header), -108 a world that cannot be sized.
    OSErr Read(XGWorld* world) override;
    OSErr GetError() override { return mError; }
    bool IsOpen() override { return true; }

private:
    std::string mPath;
    OSErr mError = noErr;
};
