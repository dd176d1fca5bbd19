/*
 * Opens a movie once in the constructor and draws one frame of it per Read. The constructor loads
 * QuickTime, enters the toolbox, checks the extension and turns the file into mMovie; the frame
 * count, the frame time and Read work from that movie, and the destructor gives it back.
 * CurrentFrameTime and Read's drawing steps need mMovie, which Read checks first. mError keeps the
 * last outcome, and GetError asks QuickTime only while mError is noErr.
 */
#include "media/QuickTimeFile.h"
#include "media/FileSpec.h"
#include "media/MediaErrors.h"
#include "media/QuickTimeBinding.h"

bool QuickTimeFile::IsQuickTimeName(const FileSpec& file)
{
    static const char* const kTexts[] = {".mov", ".qt", ".movie", ".m1qv"};
    // The 4 must match the number of texts in the table, so a new extension changes both.
    return ExtensionBeginsWithAny(file, kTexts, 4);
}

bool QuickTimeFile::Opener::Open(ConstStr255Param path)
{
    FSSpec spec = {};
    FSMakeFSSpec(0, 0, path, &spec);
    int16_t refNum = 0;
    if (OpenMovieFile(&spec, &refNum, fsRdPerm) != noErr) {
        mHandle = kNotOpen;
        return false;
    }
    // The 16-bit reference number is widened here and narrowed again in Close, which gives back
    // the same number.
    mHandle = intptr_t(refNum);
    return IsOpen();
}

void QuickTimeFile::Opener::Close()
{
    if (!IsOpen())
        return;
    CloseMovieFile(int16_t(mHandle));
    mHandle = kNotOpen;
}

QuickTimeFile::QuickTimeFile(FileSpec& file, float frameRate, bool optionFlag) : VideoFile(frameRate, optionFlag)
{
    EnsureQuickTimeLoaded();
    if (EnterMovies() != noErr)
        return;
    mAccepted = IsQuickTimeName(file);
    if (!mAccepted)
        return;
    // A local opener: its destructor closes the movie file when the constructor ends, while mMovie
    // lives on until the destructor.
    Opener opener;
    file.OpenWith(opener);
    // The reason is kept here: later calls (closing the file) change QuickTime's last error.
    if (!opener.IsOpen()) {
        const OSErr error = GetMoviesError();
        // fnfErr stands in when QuickTime reports nothing, so a failed open leaves an error in
        // mError.
        mError = error != noErr ? error : OSErr(fnfErr);
    } else if (mMovie == nullptr) {
        Movie movie = nullptr;
        const OSErr error =
            NewMovieFromFile(&movie, int16_t(opener.GetHandle()), nullptr, nullptr, newMovieActive, nullptr);
        if (error != noErr) {
            if (movie != nullptr)
                DisposeMovie(movie);
            movie = nullptr;
            mError = error;
        }
        mMovie = movie;
    }
}

QuickTimeFile::~QuickTimeFile()
{
    if (mMovie != nullptr) {
        // The movie goes before ExitMovies, which shuts down the toolbox that owns it.
        DisposeMovie(mMovie);
        mMovie = nullptr;
    }
    ExitMovies();
}

OSErr QuickTimeFile::GetError()
{
    return mError != noErr ? mError : GetMoviesError();
}

int32_t QuickTimeFile::GetFrameCount()
{
    if (mMovie == nullptr)
        return 0;
    const TimeScale scale = GetMovieTimeScale(mMovie);
    if (scale <= 0)
        return 0;
    // Duration counts time units, scale of them to a second: 6000 units at scale 600 and 30 frames
    // a second give 180000 / 600 = 300 frames.
    const float length = float(GetMovieDuration(mMovie)) * GetFrameRate();
    const float frames = length / float(scale);
    // Written as a negated test so that NaN also gives 0.
    if (!(frames > 0.0f))
        return 0;
    return frames >= 2147483647.0f ? INT32_MAX : int32_t(frames);
}

TimeValue QuickTimeFile::CurrentFrameTime()
{
    float f = float(GetCurrentFrame());
    // With the flag set, two counts make one frame: count 45 becomes 22.5, which at scale 600 and
    // 30 frames a second is time 450 instead of 900.
    if (GetOptionFlag())
        f *= 0.5f;
    const float t = float(GetMovieTimeScale(mMovie)) * f / GetFrameRate();
    const TimeValue duration = GetMovieDuration(mMovie);
    // The limits are tested before the cast, because converting a float outside the integer's
    // range is undefined. NaN becomes 0.
    TimeValue time = !(t > 0.0f) ? 0 : t >= 2147483647.0f ? INT32_MAX : TimeValue(t);
    // The end of a movie of 6000 units becomes 5999. A duration of 0 gives -1 here, which the
    // return raises to 0.
    if (time >= duration - 1)
        time = duration - 1;
    return time < 0 ? 0 : time;
}

OSErr QuickTimeFile::Read(XGWorld* world)
{
    if (mMovie == nullptr) {
        // Nothing can be drawn: never an answer of success.
        const OSErr error = GetError();
        mError = error != noErr ? error : OSErr(ioErr);
        return mError;
    }
    if (world == nullptr)
        return paramErr;
    try {
        SetMovieActive(mMovie, true);
        const int32_t tracks = GetMovieTrackCount(mMovie);
        for (int32_t i = 1; i <= tracks; ++i) {
            Track track = GetMovieIndTrack(mMovie, i);
            OSType type = 0;
            GetMediaHandlerDescription(GetTrackMedia(track), &type, nullptr, nullptr);
            // Leaves just the picture tracks enabled, so sound and other tracks take no part in
            // the drawing.
            SetTrackEnabled(track, type == kVideoMediaType || type == kMPEGVideoMediaType);
        }
        Rect box = {0, 0, 0, 0};
        GetMovieBox(mMovie, &box);
        const int16_t height = int16_t(box.bottom - box.top);
        const int16_t width = int16_t(box.right - box.left);
        // Moves the box to the origin: top 10, left 20, bottom 250, right 340 becomes 0, 0, 240,
        // 320, the size the world gets.
        box = Rect{0, 0, height, width};
        SetMovieBox(mMovie, &box);
        // Top and bottom exchanged: a world whose first row in memory is the top row, as QuickTime
        // draws.
        Rect rows = {height, 0, 0, width};
        if (height < 0 || width < 0 || !world->UpdateGWorld(&rows)) {
            mError = memFullErr;
            return mError;
        }
        GWorldPtr gworld = NewGWorldFromWorld(world);
        if (gworld == nullptr) {
            // QuickTime could not draw into the world: nothing is drawn, and that is no success.
            mError = ioErr;
            return mError;
        }
        SetMovieGWorld(mMovie, gworld, nullptr);
        OSErr error = GetMoviesError();
        if (error == noErr) {
            // The time is set after the world and before MoviesTask, which draws the frame at the
            // movie's current time.
            SetMovieTimeValue(mMovie, CurrentFrameTime());
            error = GetMoviesError();
        }
        if (error == noErr)
            MoviesTask(mMovie, 0);
        // Disposed on every path, failing steps included.
        DisposeGWorld(world, gworld);
        if (error == noErr)
            error = GetMoviesError();
        mError = error;
    } catch (...) {
        mError = ioErr;
    }
    return mError;
}
