// Shared by the channel and media tests: an effect on a test host with a small frame, test readers
// for still pictures and movies registered by extension, and a big-endian record builder.
#pragma once
#include "engine/BaseMedia.h"
#include "base/Stream.h"
#include "engine/EffectContext.h"
#include "media/ImageReader.h"
#include "tests/support/TestHost.h"
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace mediatest {

typedef std::vector<uint8_t> Bytes;

// Big-endian fields, written without the engine's streams.
struct Record {
    Record& U8(int v)
    {
        bytes.push_back(uint8_t(v));
        return *this;
    }
    Record& I16(int v) { return U8(v >> 8).U8(v); }
    Record& I32(int64_t v) { return I16(int(v >> 16)).I16(int(v)); }
    Record& Text(const std::string& s)
    {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    Record& Raw(const Bytes& more)
    {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    Record& Zeros(int n)
    {
        bytes.insert(bytes.end(), size_t(n), 0);
        return *this;
    }
    Record& Flags(int flags) { return I16(1).I16(flags); }
    // Track list of version 2 with no tracks.
    Record& EmptyTrackList() { return I16(2).I16(0).I16(0); }
    Record& EmptyMask() { return I16(1).EmptyTrackList().Flags(0x18); }
    // File-spec record of version 2 (inside records of version 4 and up): the path as a Str255.
    Record& FileSpec2(const std::string& path)
    {
        return I16(2).I32(int64_t(path.size()) + 1).U8(int(path.size())).Text(path);
    }
    // The old location: int16, int32, 64-byte length-prefixed name.
    Record& Location(const std::string& name)
    {
        I16(0).I32(0).U8(int(name.size())).Text(name);
        return Zeros(63 - int(name.size()));
    }
    Bytes bytes;
};

// A still reader that serves every file of its extension with one picture or one error, and counts
// the opens.
struct StillScript {
    int opens = 0;
    OSErr error = noErr;  // answered by Read
    int width = 4;
    int height = 4;
    uint32_t pixel = 0x80102030;
    // Picture rows: row y holds pixel + y (so field tests can tell rows apart) when rowsDiffer.
    bool rowsDiffer = false;
};

inline bool FillWorld(XGWorld* into, int width, int height, uint32_t pixel, bool rowsDiffer)
{
    Rect r = {0, 0, int16_t(height), int16_t(width)};
    if (!into->UpdateGWorld(&r))
        return false;
    for (int y = 0; y < height; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(into->RowBase(y));
        for (int x = 0; x < width; ++x)
            row[x] = pixel + (rowsDiffer ? uint32_t(y) : 0u);
    }
    return true;
}

class ScriptedStillReader : public StillImageReader {
public:
    explicit ScriptedStillReader(StillScript& script) : mScript(script) {}
    OSErr Read(XGWorld* into) override
    {
        if (mScript.error != noErr)
            return mScript.error;
        return FillWorld(into, mScript.width, mScript.height, mScript.pixel, mScript.rowsDiffer) ? noErr : memFullErr;
    }

private:
    StillScript& mScript;
};

// A movie of frameCount frames whose frame f is a 4 x 2 picture of pixel value 0xFF000000 + f.
struct MovieScript {
    int32_t frameCount = 100;
    OSErr openError = noErr;  // non-zero: the reader cannot be opened
    OSErr readError = noErr;
    std::vector<int32_t> frames;  // frames read
    float rate = 0;
    bool fields = false;
};

class ScriptedMovieReader : public MovieReader {
public:
    explicit ScriptedMovieReader(MovieScript& script) : mScript(script) {}
    int32_t GetFrameCount() override { return mScript.frameCount; }
    OSErr ReadFrame(int32_t frame, XGWorld* into) override
    {
        mScript.frames.push_back(frame);
        if (mScript.readError != noErr)
            return mScript.readError;
        return FillWorld(into, 4, 2, 0xFF000000u + uint32_t(frame), false) ? noErr : memFullErr;
    }

private:
    MovieScript& mScript;
};

// An effect of a test host whose frame is 8 x 6 pixels, with the scripted readers for ".zst"
// (still) and ".zmv" (movie) registered while it lives.
class MediaFixture : public ::testing::Test {
protected:
    MediaFixture()
    {
        Rect frame = {0, 0, 6, 8};
        host.GetFrameWorld()->SetBounds(frame);
        host.SetFrameSize(8, 6);
        host.SetFrameCountForTest(100);
        context = new EffectContext(host, false);
        ImageReaderRegistry::Get().RegisterStillReader("zst", [this](const FileSpec&, OSErr* error) {
            ++still.opens;
            (void)error;
            return std::unique_ptr<StillImageReader>(new ScriptedStillReader(still));
        });
        ImageReaderRegistry::Get().RegisterMovieReader(
            "zmv", [this](const FileSpec&, float rate, bool fields, OSErr* error) -> std::unique_ptr<MovieReader> {
                movie.rate = rate;
                movie.fields = fields;
                if (movie.openError != noErr) {
                    *error = movie.openError;
                    return nullptr;
                }
                return std::unique_ptr<MovieReader>(new ScriptedMovieReader(movie));
            });
    }
    ~MediaFixture() override
    {
        delete context;
        ImageReaderRegistry::Get().UnregisterStillReader("zst");
        ImageReaderRegistry::Get().UnregisterMovieReader("zmv");
    }

    int CountMedia() const
    {
        int n = 0;
        for (BaseMedia* m = context->FirstMedia(); m != nullptr; m = m->GetNextMedia())
            ++n;
        return n;
    }

    TestHost host;
    EffectContext* context = nullptr;
    StillScript still;
    MovieScript movie;
};

}  // namespace mediatest
