/*
 * Maps lower-cased extensions to openers and wraps what an opener returns as an ImageFile or
 * VideoFile. Registration and lookup fold the case through the same helper, so both sides must
 * keep using it. The two Registered classes call the opener once, in the constructor, and send
 * Read to the reader they own.
 */
#include "media/ImageReader.h"
#include "port/StringHelpers.h"

namespace {

std::string Lower(std::string text)
{
    LowerCaseString(text);
    return text;
}

// What follows the last '.' of the file-name part, lower-cased; empty without one.
std::string ExtensionOf(const FileSpec& file)
{
    const std::string path = file.GetPath();
    const size_t separator = path.find_last_of("\\/:");
    const size_t start = separator == std::string::npos ? 0 : separator + 1;
    const size_t dot = path.find_last_of('.');
    // A last dot before the name belongs to a folder: in "a.b\clip" the dot is at 1 and the name
    // starts at 4, so there is no extension.
    if (dot == std::string::npos || dot < start)
        return std::string();
    return Lower(path.substr(dot + 1));
}

template <class M>
const typename M::mapped_type* Find(const M& map, const FileSpec& file)
{
    auto it = map.find(ExtensionOf(file));
    // An empty function counts as not registered, so callers can invoke what they get. The pointer
    // leads into the map and dies when that extension is unregistered.
    return it != map.end() && it->second ? &it->second : nullptr;
}

}  // namespace

ImageReaderRegistry& ImageReaderRegistry::Get()
{
    static ImageReaderRegistry registry;
    return registry;
}

void ImageReaderRegistry::RegisterStillReader(const std::string& extension, StillReaderOpener opener)
{
    mStill[Lower(extension)] = std::move(opener);
}

void ImageReaderRegistry::RegisterMovieReader(const std::string& extension, MovieReaderOpener opener)
{
    mMovie[Lower(extension)] = std::move(opener);
}

void ImageReaderRegistry::UnregisterStillReader(const std::string& extension)
{
    mStill.erase(Lower(extension));
}

void ImageReaderRegistry::UnregisterMovieReader(const std::string& extension)
{
    mMovie.erase(Lower(extension));
}

const StillReaderOpener* ImageReaderRegistry::FindStillReader(const FileSpec& file) const
{
    return Find(mStill, file);
}

const MovieReaderOpener* ImageReaderRegistry::FindMovieReader(const FileSpec& file) const
{
    return Find(mMovie, file);
}

RegisteredStillFile::RegisteredStillFile(const StillReaderOpener& opener, const FileSpec& file)
{
    OSErr error = noErr;
    mReader = opener(file, &error);
    // An opener may return null and leave the error at 0; ioErr stands in so that a reader that is
    // not open still reports a failure.
    if (mReader == nullptr)
        mError = error != noErr ? error : OSErr(ioErr);
}

OSErr RegisteredStillFile::Read(XGWorld* world)
{
    if (mReader == nullptr)
        return mError;
    if (world == nullptr)
        return paramErr;
    // A good read overwrites an earlier failure with 0; the null-world answer above leaves the
    // stored error alone.
    mError = mReader->Read(world);
    return mError;
}

RegisteredMovieFile::RegisteredMovieFile(const MovieReaderOpener& opener, const FileSpec& file, float frameRate,
                                         bool optionFlag)
    : VideoFile(frameRate, optionFlag)
{
    OSErr error = noErr;
    mReader = opener(file, frameRate, optionFlag, &error);
    if (mReader == nullptr)
        mError = error != noErr ? error : OSErr(ioErr);
}

OSErr RegisteredMovieFile::Read(XGWorld* world)
{
    if (mReader == nullptr)
        return mError;
    if (world == nullptr)
        return paramErr;
    mError = mReader->ReadFrame(GetCurrentFrame(), world);
    return mError;
}
