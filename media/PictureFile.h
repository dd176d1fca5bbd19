// The still-picture front: picks a reader by the file's name (PICT, BMP, TIFF, Targa, vector, in
// that order) and stands in for it. No reader fits: not open, -36.
#pragma once
#include "media/ImageFile.h"
#include <memory>

class FileSpec;

class PictureFile : public ImageFile {
public:
    // The file reference may come back naming the file found in the default media folder.
    explicit PictureFile(FileSpec& file);
    ~PictureFile() override;

    OSErr Read(XGWorld* world) override;
    OSErr GetError() override;
    bool IsOpen() override;

    ImageFile* GetReader() const { return mReader.get(); }

private:
    std::unique_ptr<ImageFile> mReader;
};
