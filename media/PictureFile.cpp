/*
 * Picks one still reader by the file's name in the constructor and passes each call on to it. The
 * first name test that fits wins, even if that reader then fails to open; the run-time registry is
 * asked last.
 */
#include "media/PictureFile.h"
#include "media/BitmapFile.h"
#include "media/FileSpec.h"
#include "media/ImageReader.h"
#include "media/PictFile.h"
#include "media/QuickTimeBinding.h"
#include "media/TargaFile.h"
#include "media/TiffFile.h"
#include "media/VectorFile.h"

PictureFile::PictureFile(FileSpec& file)
{
    // This test loads QuickTime on first need whatever the name is, so it also runs for bitmaps
    // and the other formats.
    if (PictFile::IsPictName(file)) {
        EnsureQuickTimeLoaded();
        mReader.reset(new PictFile(file));
    } else if (BitmapFile::IsBitmapName(file)) {
        mReader.reset(new BitmapFile(file));
    } else if (TiffFile::IsTiffName(file)) {
        mReader.reset(new TiffFile(file));
    } else if (IsTargaName(file)) {
        mReader.reset(new TargaFile(file));
    } else if (IsVectorName(file)) {
        mReader.reset(new VectorFile(file));
    } else if (const StillReaderOpener* opener = ImageReaderRegistry::Get().FindStillReader(file)) {
        mReader.reset(new RegisteredStillFile(*opener, file));
    }
}

PictureFile::~PictureFile() = default;

OSErr PictureFile::Read(XGWorld* world)
{
    return mReader ? mReader->Read(world) : GetError();
}

OSErr PictureFile::GetError()
{
    return mReader ? mReader->GetError() : OSErr(ioErr);
}

bool PictureFile::IsOpen()
{
    return mReader && mReader->IsOpen();
}
