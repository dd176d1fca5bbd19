// The interface of every picture, movie and sequence reader: built over a file specification, it
// opens its file, and on request draws the picture (or the current frame) into the caller's world,
// sizing the world to the picture. Operations answer OSErr codes and never throw.
#pragma once
#include "port/MacTypes.h"
#include "port/XGWorld.h"
#include <cstdint>

class FileSpec;

class ImageFile {
public:
    virtual ~ImageFile() = default;
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    // Sizes the world to {0, 0, height, width} and draws every pixel; -50 without a world.
    virtual OSErr Read(XGWorld* world) = 0;
    // Why the reader failed to open, or its last failed read; 0 otherwise.
    virtual OSErr GetError() = 0;
    // The reader holds what it needs to draw.
    virtual bool IsOpen() = 0;

protected:
    ImageFile() = default;
};

// Movie and sequence readers. Frame numbers count the host's frames at the given rate; with the
// option flag (the host renders fields) they count fields, two to a frame.
class VideoFile : public ImageFile {
public:
    virtual int32_t GetFrameCount() = 0;
    virtual void SetCurrentFrame(int32_t frame) { mCurrentFrame = frame; }
    virtual int32_t GetCurrentFrame() { return mCurrentFrame; }
    virtual float GetFrameRate() { return mFrameRate; }
    virtual bool GetOptionFlag() { return mOptionFlag != 0; }

protected:
    VideoFile(float frameRate, bool optionFlag) : mFrameRate(frameRate), mOptionFlag(optionFlag ? 1 : 0) {}

    int32_t mCurrentFrame = 0;
    float mFrameRate;
    uint8_t mOptionFlag;
};

// The readers' name test: the extension of the file-name part (what follows the last '\', '/' or
// ':'), from its last '.', lower-cased in ASCII, begins with one of the texts.
bool ExtensionBeginsWithAny(const FileSpec& file, const char* const* texts, int count);
