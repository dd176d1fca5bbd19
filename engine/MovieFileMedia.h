// A movie or image sequence: the effect's current frame picks the movie frame.
#pragma once
#include "engine/FileBasedMedia.h"

class MovieFileMedia : public FileBasedMedia {
public:
    explicit MovieFileMedia(const ContextDependent& owner);  // no file, both frames 0
    MovieFileMedia(const ContextDependent& owner, const FileSpec& file, int32_t startFrame, int32_t firstMovieFrame);
    MovieFileMedia(const ContextDependent& owner, const MovieFileMedia& other);  // frame of the last load -1
    MovieFileMedia(EffectContext* context, const FileSpec& file, int32_t startFrame, int32_t firstMovieFrame);
    ~MovieFileMedia() override;

    BaseMedia* Clone() override;
    Stream& Read(Stream& stream) override;
    Stream& Write(Stream& stream) override;
    bool IsSameSource(BaseMedia* other) override;
    bool NeedsUpdate() override;
    bool LoadFile(PixWorld& into) override;

    // Each sets changed only when the value differs.
    void SetTimingA(int32_t startFrame);
    void SetTimingB(int32_t firstMovieFrame);
    int32_t GetStartFrame() const { return mStartFrame; }
    int32_t GetFirstMovieFrame() const { return mFirstMovieFrame; }
    int32_t GetFrameCount() const { return mFrameCount; }
    int32_t GetLastLoadFrame() const { return mLastLoadFrame; }

    // The movie frame shown at effect frame c (start frame and first movie frame doubled in field
    // renders): max(c - start, 0), plus the first movie frame when it is positive.
    static int32_t MovieFrameAt(int32_t c, int32_t startFrame, int32_t firstMovieFrame, bool fields);

private:
    int32_t mLastLoadFrame = -1;
    int32_t mFrameCount = 0;
    int32_t mStartFrame = 0;
    int32_t mFirstMovieFrame = 0;
};
