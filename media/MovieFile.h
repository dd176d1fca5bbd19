// The movie front: picks a reader by the file's name (QuickTime, AVI, Targa sequence, in that
// order) and stands in for it. No reader fits: not open, -36, no frames.
#pragma once
#include "media/ImageFile.h"
#include <memory>

class FileSpec;

class MovieFile : public VideoFile {
public:
    // The file reference may come back naming the file found in the default media folder.
    MovieFile(FileSpec& file, float frameRate, bool optionFlag);
    ~MovieFile() override;

    OSErr Read(XGWorld* world) override;
    OSErr GetError() override;
    bool IsOpen() override;
    int32_t GetFrameCount() override;
    void SetCurrentFrame(int32_t frame) override;
    int32_t GetCurrentFrame() override;
    float GetFrameRate() override;
    bool GetOptionFlag() override;

    VideoFile* GetReader() const { return mReader.get(); }

private:
    std::unique_ptr<VideoFile> mReader;
};
