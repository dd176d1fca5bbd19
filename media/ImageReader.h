// Readers added at run time for extensions no built-in reader takes (tests, later formats). The
// fronts ask them only after every built-in reader declined the file's name.
#pragma once
#include "media/FileSpec.h"
#include "media/ImageFile.h"
#include "port/MacTypes.h"
#include "port/XGWorld.h"
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

// One open still picture.
class StillImageReader {
public:
    virtual ~StillImageReader() = default;
    // Gives the image the picture's size and draws it; noErr or the failure (-108 out of memory).
    virtual OSErr Read(XGWorld* into) = 0;
};

// One open movie or image sequence.
class MovieReader {
public:
    virtual ~MovieReader() = default;
    virtual int32_t GetFrameCount() = 0;
    // Gives the image the frame's size and draws movie frame `frame` (0-based) into it.
    virtual OSErr ReadFrame(int32_t frame, XGWorld* into) = 0;
};

// An opener answers a reader, or null with the reason in *error.
typedef std::function<std::unique_ptr<StillImageReader>(const FileSpec& file, OSErr* error)> StillReaderOpener;
typedef std::function<std::unique_ptr<MovieReader>(const FileSpec& file, float frameRate, bool fields, OSErr* error)>
    MovieReaderOpener;

class ImageReaderRegistry {
public:
    static ImageReaderRegistry& Get();

    // Extensions without the dot, any case; a later registration of an extension replaces the earlier.
    void RegisterStillReader(const std::string& extension, StillReaderOpener opener);
    void RegisterMovieReader(const std::string& extension, MovieReaderOpener opener);
    void UnregisterStillReader(const std::string& extension);
    void UnregisterMovieReader(const std::string& extension);

    // Null when no reader takes the file's extension (that of the file-name part, lower-cased).
    const StillReaderOpener* FindStillReader(const FileSpec& file) const;
    const MovieReaderOpener* FindMovieReader(const FileSpec& file) const;

private:
    ImageReaderRegistry() = default;

    std::map<std::string, StillReaderOpener> mStill;
    std::map<std::string, MovieReaderOpener> mMovie;
};

// A registered still reader behind the reader interface.
class RegisteredStillFile : public ImageFile {
public:
    RegisteredStillFile(const StillReaderOpener& opener, const FileSpec& file);
    OSErr Read(XGWorld* world) override;
    OSErr GetError() override { return mError; }
    bool IsOpen() override { return mReader != nullptr; }

private:
    std::unique_ptr<StillImageReader> mReader;
    OSErr mError = noErr;
};

// A registered movie reader behind the reader interface; the current frame is the movie frame.
class RegisteredMovieFile : public VideoFile {
public:
    RegisteredMovieFile(const MovieReaderOpener& opener, const FileSpec& file, float frameRate, bool optionFlag);
    OSErr Read(XGWorld* world) override;
    OSErr GetError() override { return mError; }
    bool IsOpen() override { return mReader != nullptr; }
    int32_t GetFrameCount() override { return mReader ? mReader->GetFrameCount() : 0; }

private:
    std::unique_ptr<MovieReader> mReader;
    OSErr mError = noErr;
};
