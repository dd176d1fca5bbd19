// A numbered series of Targa files played as a movie: the chosen file is frame 0 and the files
// whose numbers follow it without a gap are the next frames (clip0050.tga, clip0051.tga ...).
#pragma once
#include "media/ImageFile.h"
#include "port/MacTypes.h"
#include <string>

class FileSpec;

class TargaSeq : public VideoFile {
public:
    // Analyses the chosen name and counts the frames present now, in the default media folder when
    // none are left where the name says; none gives -36.
    TargaSeq(FileSpec& file, float frameRate, bool optionFlag);
    ~TargaSeq() override;

    // Draws the current frame's file through a TargaFile.
    OSErr Read(XGWorld* world) override;
    OSErr GetError() override { return mError; }
    bool IsOpen() override { return mFrameCount != 0; }
    int32_t GetFrameCount() override { return mFrameCount; }

    // The path of frame i; empty when it cannot be made (a number past the 32-bit range, or a path
    // longer than 255 characters).
    void BuildFrameName(int32_t i, StringPtr out) const;
    // The current frame, halved for fields, kept inside the sequence.
    int32_t GetFrameIndex();

private:
    void CountFrames();
    void LookInMediaFolder(FileSpec& file);

    std::string mDrive;
    std::string mFolder;
    std::string mBaseName;
    std::string mExtension;
    int mDigits = 0;  // zero-filled width of the frame numbers
    int32_t mFirstNumber = 0;
    int32_t mFrameCount = 0;
    OSErr mError = noErr;
};
