// Reader of single frames of an AVI file's first video stream through the system's AVIFile
// layer: each read takes the frame as an uncompressed bitmap and widens it to 32 bits per pixel.
// Uncompressed streams are read sample by sample; compressed ones go through the decompressor.
#pragma once
#include "media/ImageFile.h"
#include <windows.h>
#include <vfw.h>
#include <cstdint>
#include <vector>

class FileSpec;

class AVIFile : public VideoFile {
public:
    // The lower-cased extension begins with ".avi".
    static bool IsAviName(const FileSpec& file);

    // Opens the file's first video stream by its stored path (no default folder retry); a file
    // that cannot be opened, or whose stream tells nothing of itself, has a rate or scale of 0, or
    // starts later than its first sample where the system cannot read it (fixed-size samples, or a
    // start past every sample held), leaves -36 and no stream.
    AVIFile(FileSpec& file, float frameRate, bool optionFlag);
    ~AVIFile() override;

    // -36 no stream, no decompressor, no frame, or a frame smaller than its header's geometry;
    // -108 no memory for the frame or the world.
    OSErr Read(XGWorld* world) override;
    OSErr GetError() override { return mError; }
    bool IsOpen() override { return mStream != nullptr; }
    // Host frames the stream lasts at the frame rate; 0 without a stream.
    int32_t GetFrameCount() override;

    // Milliseconds into the stream of the current frame.
    int32_t CurrentFrameTime();

private:
    // The stream's format at the sample when it is uncompressed; false for compressed streams.
    bool ReadUncompressedFormat(LONG sample, std::vector<uint8_t>& format);
    OSErr ReadUncompressed(LONG sample, const std::vector<uint8_t>& format, XGWorld* world);
    OSErr ReadThroughDecompressor(LONG sample, XGWorld* world);

    PAVISTREAM mStream = nullptr;
    AVISTREAMINFOA mInfo;
    // Samples the file holds for the stream, which its header's length may overstate.
    uint32_t mHeldSamples = 0;
    OSErr mError = noErr;
};
