/*
 * Chooses one reader in the constructor and passes the calls on to it for the object's whole life.
 * QuickTime is tried on the file itself, the others by name, and readers registered at run time
 * come last. Without a reader the calls answer an error, no frames, or the values kept in the
 * VideoFile base.
 */
#include "media/MovieFile.h"
#include "media/AVIFile.h"
#include "media/FileSpec.h"
#include "media/ImageReader.h"
#include "media/QuickTimeFile.h"
#include "media/TargaFile.h"
#include "media/TargaSeq.h"

MovieFile::MovieFile(FileSpec& file, float frameRate, bool optionFlag) : VideoFile(frameRate, optionFlag)
{
    // Built for every name: it loads the QuickTime layer and keeps a movie it accepts, opened or not.
    std::unique_ptr<QuickTimeFile> quickTime(new QuickTimeFile(file, frameRate, optionFlag));
    if (quickTime->IsAccepted()) {
        mReader = std::move(quickTime);
        return;
    }
    // The declined QuickTime reader is destroyed here, before another reader is built for the same
    // file.
    quickTime.reset();
    if (AVIFile::IsAviName(file))
        mReader.reset(new AVIFile(file, frameRate, optionFlag));
    else if (IsTargaName(file))
        mReader.reset(new TargaSeq(file, frameRate, optionFlag));
    else if (const MovieReaderOpener* opener = ImageReaderRegistry::Get().FindMovieReader(file))
        mReader.reset(new RegisteredMovieFile(*opener, file, frameRate, optionFlag));
}

MovieFile::~MovieFile() = default;

OSErr MovieFile::Read(XGWorld* world)
{
    return mReader ? mReader->Read(world) : GetError();
}

OSErr MovieFile::GetError()
{
    return mReader ? mReader->GetError() : OSErr(ioErr);
}

bool MovieFile::IsOpen()
{
    return mReader && mReader->IsOpen();
}

int32_t MovieFile::GetFrameCount()
{
    return mReader ? mReader->GetFrameCount() : 0;
}

void MovieFile::SetCurrentFrame(int32_t frame)
{
    // The frame is stored here and in the reader: the reader draws by its own frame, while the
    // copy here answers GetCurrentFrame when there is no reader.
    VideoFile::SetCurrentFrame(frame);
    if (mReader)
        mReader->SetCurrentFrame(frame);
}

int32_t MovieFile::GetCurrentFrame()
{
    return mReader ? mReader->GetCurrentFrame() : VideoFile::GetCurrentFrame();
}

float MovieFile::GetFrameRate()
{
    return mReader ? mReader->GetFrameRate() : VideoFile::GetFrameRate();
}

bool MovieFile::GetOptionFlag()
{
    return mReader ? mReader->GetOptionFlag() : VideoFile::GetOptionFlag();
}
