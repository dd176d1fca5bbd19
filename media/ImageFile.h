// An open picture or movie file as the media see it: the reader is chosen by the file, and every
// failure is kept as an error code.
#pragma once
#include "media/ImageReader.h"

class ImageFile {
public:
    virtual ~ImageFile() = default;
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    virtual bool IsOpen() const = 0;
    // Reads the picture (or the current frame) into the image; the answer is also kept as the error.
    virtual OSErr Read(XGWorld* into) = 0;
    // -36 when no reader took the file.
    OSErr GetError() const { return mError; }

protected:
    ImageFile() = default;
    OSErr mError = noErr;
};

// A still picture, its reader chosen by the file's extension.
class PictureFile : public ImageFile {
public:
    explicit PictureFile(const FileSpec& file)
    {
        const StillReaderOpener* opener = ImageReaderRegistry::Get().FindStillReader(file);
        if (opener == nullptr) {
            mError = ioErr;
            return;
        }
        OSErr error = noErr;
        mReader = (*opener)(file, &error);
        mError = mReader ? OSErr(noErr) : (error != noErr ? error : OSErr(ioErr));
    }

    bool IsOpen() const override { return mReader != nullptr; }
    OSErr Read(XGWorld* into) override
    {
        mError = mReader && into != nullptr ? mReader->Read(into) : OSErr(ioErr);
        return mError;
    }

private:
    std::unique_ptr<StillImageReader> mReader;
};

class VideoFile : public ImageFile {
public:
    virtual int32_t GetFrameCount() = 0;
    void SetCurrentFrame(int32_t frame) { mCurrentFrame = frame; }
    int32_t GetCurrentFrame() const { return mCurrentFrame; }

protected:
    int32_t mCurrentFrame = 0;
};

// A movie or image sequence, its reader chosen by the file's extension.
class MovieFile : public VideoFile {
public:
    MovieFile(const FileSpec& file, float frameRate, uint8_t fields)
    {
        const MovieReaderOpener* opener = ImageReaderRegistry::Get().FindMovieReader(file);
        if (opener == nullptr) {
            mError = ioErr;
            return;
        }
        OSErr error = noErr;
        mReader = (*opener)(file, frameRate, fields != 0, &error);
        mError = mReader ? OSErr(noErr) : (error != noErr ? error : OSErr(ioErr));
    }

    bool IsOpen() const override { return mReader != nullptr; }
    int32_t GetFrameCount() override { return mReader ? mReader->GetFrameCount() : 0; }
    OSErr Read(XGWorld* into) override
    {
        mError = mReader && into != nullptr ? mReader->ReadFrame(mCurrentFrame, into) : OSErr(ioErr);
        return mError;
    }

private:
    std::unique_ptr<MovieReader> mReader;
};
