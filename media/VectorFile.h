// Reader of vector picture names (.eps, .ai): the file's contents are not interpreted. A readable
// file gives a fixed 640 x 480 placeholder, entirely transparent black.
#pragma once
#include "media/FileData.h"
#include "media/ImageFile.h"

class FileSpec;

// The lower-cased extension begins with ".eps" or ".ai".
bool IsVectorName(const FileSpec& file);

class VectorFile : public ImageFile {
public:
    explicit VectorFile(FileSpec& file);
    ~VectorFile() override;

    // -43 not open, -50 no world, -108 an empty or unreadable file or a world that cannot be sized.
    OSErr Read(XGWorld* world) override;
    OSErr GetError() override { return mError; }
    bool IsOpen() override { return mFile.IsOpen(); }

    static constexpr int16_t kWidth = 640;
    static constexpr int16_t kHeight = 480;

private:
    FileData mFile;
    OSErr mError;
};
