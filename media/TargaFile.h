// Reader of Targa files: uncompressed true-colour and grey, and run-length true-colour images at
// 8, 15, 16, 24 or 32 bits per pixel. The file is read whole and decoded from memory.
#pragma once
#include "media/FileData.h"
#include "media/ImageFile.h"

class FileSpec;

// The lower-cased extension begins with ".tga" or ".targa".
bool IsTargaName(const FileSpec& file);

class TargaFile : public ImageFile {
public:
    // Opens the file (with the default media folder retry); -43 when it cannot be opened.
    explicit TargaFile(FileSpec& file);
    ~TargaFile() override;

    OSErr Read(XGWorld* world) override;
    OSErr GetError() override { return mError; }
    bool IsOpen() override { return mFile.IsOpen(); }

private:
    FileData mFile;
    OSErr mError;
};

// The open file read whole and decoded; -43 not open, -36 empty or no memory for it.
OSErr ReadTargaFile(FileData& file, XGWorld* world);
// A Targa image held in memory; -50 without a handle.
OSErr ReadTargaHandle(Handle data, XGWorld* world);
OSErr ReadTargaBytes(const uint8_t* data, int32_t size, XGWorld* world);
