// Reader of single frames of an AVI file's first video stream through the system's AVIFile
// layer: each read asks the decompressor for the frame as an uncompressed bitmap and widens it to
// 32 bits per pixel.
#pragma once
#include "media/ImageFile.h"
#include <windows.h>
#include <vfw.h>

class FileSpec;

class AVIFile : public VideoFile {
public:
    // The lower-cased extension begins with ".avi".
    static bool IsAviName(const FileSpec& file);

    // Opens the file's first video stream by its stored path (no default folder retry); a file
    // that cannot be opened, or whose stream tells nothing of itself, leaves -36 and no stream.
    AVIFile(FileSpec& file, float frameRate, bool optionFlag);
    ~AVIFile() override;

    // -36 no stream, no decompressor or no frame; -108 no memory for the frame or the world.
    OSErr Read(XGWorld* world) override;
    OSErr GetError() override { return mError; }
    bool IsOpen() override { return mStream != nullptr; }
    // Host frames the stream lasts at the frame rate; 0 without a stream.
    int32_t GetFrameCount() override;

    // Milliseconds into the stream of the current frame.
    int32_t CurrentFrameTime();

private:
    PAVISTREAM mStream = nullptr;
    AVISTREAMINFOA mInfo;
    OSErr mError = noErr;
};
