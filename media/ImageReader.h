// The interface through which media reach the image and movie readers, and the registry that maps a
// file to its reader. Readers register themselves by extension; nothing is registered by default.
#pragma once
#include "media/FileSpec.h"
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
    static ImageReaderRegistry& Get()
    {
        static ImageReaderRegistry registry;
        return registry;
    }

    // Extensions without the dot, any case; a later registration of an extension replaces the earlier.
    void RegisterStillReader(const std::string& extension, StillReaderOpener opener)
    {
        mStill[Lower(extension)] = std::move(opener);
    }
    void RegisterMovieReader(const std::string& extension, MovieReaderOpener opener)
    {
        mMovie[Lower(extension)] = std::move(opener);
    }
    void UnregisterStillReader(const std::string& extension) { mStill.erase(Lower(extension)); }
    void UnregisterMovieReader(const std::string& extension) { mMovie.erase(Lower(extension)); }

    // Null when no reader takes the file's extension.
    const StillReaderOpener* FindStillReader(const FileSpec& file) const { return Find(mStill, file); }
    const MovieReaderOpener* FindMovieReader(const FileSpec& file) const { return Find(mMovie, file); }

private:
    ImageReaderRegistry() = default;

    static std::string Lower(std::string text)
    {
        LowerCaseString(text);
        return text;
    }
    template <class M>
    static const typename M::mapped_type* Find(const M& map, const FileSpec& file)
    {
        auto it = map.find(file.GetExtension());
        return it != map.end() && it->second ? &it->second : nullptr;
    }

    std::map<std::string, StillReaderOpener> mStill;
    std::map<std::string, MovieReaderOpener> mMovie;
};
