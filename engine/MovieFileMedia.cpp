/*
 * Turns the effect's current frame into a frame of a movie file and loads that picture.
 * NeedsUpdate tells when the loaded picture is stale, partly by the frame number that LoadFile
 * noted last. The start frame and first movie frame choose the picture, are saved after the base
 * record and count in the test for equal media, so a setter that alters one marks the media as
 * changed.
 */
#include "engine/MovieFileMedia.h"
#include "base/Stream.h"
#include "base/EditorHost.h"
#include "engine/EffectContext.h"
#include "media/MovieFile.h"
#include <algorithm>

MovieFileMedia::MovieFileMedia(EffectContext* context, const FileSpec& file, int32_t startFrame, int32_t firstMovieFrame)
    : MovieFileMedia(*ThrowIfNil(context), file, startFrame, firstMovieFrame)
{
}

MovieFileMedia::MovieFileMedia(const ContextDependent& owner) : FileBasedMedia(owner, kMovieFile) {}

MovieFileMedia::MovieFileMedia(const ContextDependent& owner, const FileSpec& file, int32_t startFrame,
                               int32_t firstMovieFrame)
    : FileBasedMedia(owner, file, kMovieFile), mStartFrame(startFrame), mFirstMovieFrame(firstMovieFrame)
{
}

MovieFileMedia::MovieFileMedia(const ContextDependent& owner, const MovieFileMedia& other)
    : FileBasedMedia(owner, other),
      mFrameCount(other.mFrameCount),
      mStartFrame(other.mStartFrame),
      mFirstMovieFrame(other.mFirstMovieFrame)
{
}

MovieFileMedia::~MovieFileMedia() = default;

BaseMedia* MovieFileMedia::Clone()
{
    return new MovieFileMedia(*this, *this);
}

Stream& MovieFileMedia::Read(Stream& stream)
{
    FileBasedMedia::Read(stream);
    if (stream.GetError() != noErr)
        return stream;
    StreamVersionGuard guard(stream, 1);
    if (!guard.CheckAccepted(this))
        return stream;
    // Both values are read into locals first, so a record that ends between them leaves the old
    // timing whole.
    int32_t start = 0, first = 0;
    if (stream.ReadInt32(start) != noErr || stream.ReadInt32(first) != noErr)
        return stream;
    mStartFrame = start;
    mFirstMovieFrame = first;
    return stream;
}

Stream& MovieFileMedia::Write(Stream& stream)
{
    FileBasedMedia::Write(stream);
    if (stream.GetError() != noErr)
        return stream;
    stream.WriteInt16(1);
    stream.WriteInt32(mStartFrame);
    stream.WriteInt32(mFirstMovieFrame);
    return stream;
}

bool MovieFileMedia::IsSameSource(BaseMedia* other)
{
    if (!FileBasedMedia::IsSameSource(other))
        return false;
    MovieFileMedia* movie = dynamic_cast<MovieFileMedia*>(other);
    return movie != nullptr && movie->mStartFrame == mStartFrame && movie->mFirstMovieFrame == mFirstMovieFrame;
}

bool MovieFileMedia::NeedsUpdate()
{
    if (mChanged != 0 || !mImage.HasPixels())
        return true;
    // Under any other previewImage setting, a loaded and unchanged picture is kept even when the
    // current frame moves on.
    return GetHost()->GetUserPrefs().previewImage == 2 && GetHost()->GetCurrentFrame() != mLastLoadFrame;
}

int32_t MovieFileMedia::MovieFrameAt(int32_t c, int32_t startFrame, int32_t firstMovieFrame, bool fields)
{
    // The timing values come from saved settings: work wide so that no value can overflow.
    int64_t s = startFrame;
    int64_t p = firstMovieFrame;
    if (fields) {
        s *= 2;
        p *= 2;
    }
    // The difference is held at 0 before the offset is added, so frames ahead of the start show
    // the first movie frame. With start 4 and first 3, c = 2 gives 0 + 3 = 3 and c = 10 gives 6 +
    // 3 = 9. With fields the settings become 8 and 6, and c = 10 gives 2 + 6 = 8.
    int64_t m = std::max<int64_t>(int64_t(c) - s, 0);
    if (p > 0)
        m += p;
    return int32_t(std::min<int64_t>(m, INT32_MAX));
}

bool MovieFileMedia::LoadFile(PixWorld& into)
{
    Host* host = GetHost();
    const bool fields = host->IsFieldRendering();
    MovieFile reader(mFile, host->GetFrameRate(), fields ? 1 : 0);
    const int32_t c = host->GetCurrentFrame();
    OSErr error;
    if (!reader.IsOpen()) {
        error = reader.GetError();
    } else {
        mFrameCount = reader.GetFrameCount();
        reader.SetCurrentFrame(MovieFrameAt(c, mStartFrame, mFirstMovieFrame, fields));
        error = reader.Read(&into);
    }
    // Once mLoadFailed is set, later failures raise no alert here. Running out of memory does not
    // set it, so that alert can come again on another try.
    if (error != noErr && mLoadFailed == 0) {
        if (error == memFullErr) {
            ShowOutOfMemoryAlert();
        } else if (error == paramErr) {
            mLoadFailed = 1;
            ShowAlert(20);
        } else {
            mLoadFailed = 1;
            Str255 name;
            mFile.GetFileName(name);
            ShowAlertWithCaption(11, name);
        }
    }
    // Noted after a failed load too, so the frame test in NeedsUpdate does not ask for the same
    // frame again.
    mLastLoadFrame = c;
    if (error == noErr) {
        Rect bounds;
        into.GetBounds(&bounds);
        mWidth = int16_t(bounds.right - bounds.left);
        mHeight = int16_t(bounds.bottom - bounds.top);
    }
    return error == noErr;
}

void MovieFileMedia::SetTimingA(int32_t startFrame)
{
    if (startFrame != mStartFrame) {
        mStartFrame = startFrame;
        mChanged = 1;
    }
}

void MovieFileMedia::SetTimingB(int32_t firstMovieFrame)
{
    if (firstMovieFrame != mFirstMovieFrame) {
        mFirstMovieFrame = firstMovieFrame;
        mChanged = 1;
    }
}
