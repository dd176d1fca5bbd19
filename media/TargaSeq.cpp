/*
 * Splits the chosen path into drive, folder, base name, number and extension, then builds frame
 * paths from these parts by counting the number up. The constructor counts the files that exist,
 * first where the name says and then in the default media folder. Read picks a frame index, builds
 * its path and lets a fresh TargaFile draw it, so no frame file stays open between reads.
 */
#include "media/TargaSeq.h"
#include "media/DefaultFolders.h"
#include "media/FileSpec.h"
#include "media/TargaFile.h"
#include "port/StringHelpers.h"
#include <cstdio>

namespace {

// Frame numbers are written with at most this many characters.
const int kLongestNumber = 16;

}  // namespace

TargaSeq::TargaSeq(FileSpec& file, float frameRate, bool optionFlag) : VideoFile(frameRate, optionFlag)
{
    std::string path;
    file.GetPathString(path);
    size_t at = 0;
    if (path.size() >= 2 && path[1] == ':') {
        mDrive = path.substr(0, 2);
        at = 2;
    }
    const size_t separator = path.find_last_of("\\/");
    std::string name;
    if (separator != std::string::npos && separator >= at) {
        mFolder = path.substr(at, separator + 1 - at);
        name = path.substr(separator + 1);
    } else {
        name = path.substr(at);
    }
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) {
        mExtension = name.substr(dot);
        name.resize(dot);
    }
    // Walks back over the digits at the end of the name: C:\clips\shot0050.tga gives drive C:,
    // folder \clips\, base name shot, 4 digits, first number 50 and extension .tga.
    size_t digitsStart = name.size();
    while (digitsStart > 0 && name[digitsStart - 1] >= '0' && name[digitsStart - 1] <= '9')
        --digitsStart;
    mBaseName = name.substr(0, digitsStart);
    mDigits = int(name.size() - digitsStart);

    // Names whose number cannot be counted on in 32 bits, or written in 16 characters, make no
    // sequence.
    bool usable = mDigits <= kLongestNumber;
    // Kept in 64 bits so that passing the 32-bit limit is seen before the number is narrowed.
    int64_t first = 0;
    for (size_t i = digitsStart; usable && i < name.size(); ++i) {
        first = first * 10 + (name[i] - '0');
        if (first > INT32_MAX)
            usable = false;
    }
    if (usable) {
        mFirstNumber = int32_t(first);
        CountFrames();
        if (mFrameCount == 0)
            LookInMediaFolder(file);
    }
    if (mFrameCount == 0)
        mError = ioErr;
}

void TargaSeq::CountFrames()
{
    mFrameCount = 0;
    for (;;) {
        Str255 frameName;
        BuildFrameName(mFrameCount, frameName);
        // The first missing file ends the count: with 0050, 0051 and 0053 present there are 2
        // frames. An empty name means that no further path can be built.
        if (frameName[0] == 0 || !FileSpec(frameName).Exists())
            break;
        ++mFrameCount;
        if (mFrameCount == INT32_MAX)
            break;
    }
}

void TargaSeq::LookInMediaFolder(FileSpec& file)
{
    // As a single picture does: frames gone from their stored folder are looked for in the default
    // media folder, and when found there the file reference names the first of them from then on.
    Str255 stored;
    GetDefaultMediaFolder(stored);
    std::string folder;
    PStringToString(stored, folder);
    if (folder.empty())
        return;
    if (folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    // BuildFrameName reads these members, so they are changed for the search and put back if it
    // finds nothing.
    const std::string keptDrive = mDrive;
    const std::string keptFolder = mFolder;
    mDrive.clear();
    size_t at = 0;
    if (folder.size() >= 2 && folder[1] == ':') {
        mDrive = folder.substr(0, 2);
        at = 2;
    }
    mFolder = folder.substr(at);
    CountFrames();
    Str255 firstFrame;
    BuildFrameName(0, firstFrame);
    if (mFrameCount == 0 || firstFrame[0] == 0) {
        mFrameCount = 0;
        mDrive = keptDrive;
        mFolder = keptFolder;
        return;
    }
    file.SetPath(firstFrame);
}

TargaSeq::~TargaSeq() = default;

void TargaSeq::BuildFrameName(int32_t i, StringPtr out) const
{
    // Emptied first, so each early return leaves an empty name, which callers take as no frame.
    out[0] = 0;
    if (i < 0 || int64_t(mFirstNumber) + i > INT32_MAX)
        return;
    char number[kLongestNumber + 8];
    // The width is a minimum: with 4 digits and first number 50, frame 3 is 0053, while 9999 is
    // followed by 10000.
    const int written = std::snprintf(number, sizeof number, "%0*d", mDigits, int(mFirstNumber + i));
    if (written <= 0 || written > kLongestNumber)
        return;
    const std::string path = mDrive + mFolder + mBaseName + number + mExtension;
    if (path.size() > 255)
        return;
    StringToPString(path, out);
}

int32_t TargaSeq::GetFrameIndex()
{
    int32_t f = GetCurrentFrame();
    // Two counts share one file when the flag is set: 6 and 7 both give frame 3.
    if (GetOptionFlag())
        f /= 2;
    // Past the end the last frame stays: count 12 of 10 frames gives 9. With no frames this makes
    // -1, which the return raises to 0.
    if (f >= mFrameCount)
        f = mFrameCount - 1;
    return f < 0 ? 0 : f;
}

OSErr TargaSeq::Read(XGWorld* world)
{
    try {
        Str255 name;
        BuildFrameName(GetFrameIndex(), name);
        FileSpec frame(name);
        TargaFile reader(frame);
        mError = reader.Read(world);
    } catch (...) {
        mError = ioErr;
    }
    return mError;
}
