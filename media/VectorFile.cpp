/*
 * Stands in for .eps and .ai artwork with a blank picture of fixed size: Read loads the file,
 * sizes the world and sets its pixels to zero, without interpreting the content.
 */
#include "media/VectorFile.h"
#include "media/FileSpec.h"
#include "media/MediaErrors.h"
#include <cstring>

bool IsVectorName(const FileSpec& file)
{
    static const char* const kTexts[] = {".eps", ".ai"};
    return ExtensionBeginsWithAny(file, kTexts, 2);
}

VectorFile::VectorFile(FileSpec& file) : mFile(file, false), mError(mFile.IsOpen() ? OSErr(noErr) : OSErr(fnfErr)) {}

VectorFile::~VectorFile() = default;

OSErr VectorFile::Read(XGWorld* world)
{
    if (!mFile.IsOpen())
        return mError;
    if (world == nullptr)
        return paramErr;
    // The bytes only prove that the file is there and readable.
    Handle data = mFile.ReadAll();
    if (data == nullptr) {
        mError = memFullErr;
        return mError;
    }
    Rect bounds = {0, 0, kHeight, kWidth};
    if (!world->UpdateGWorld(&bounds)) {
        mError = memFullErr;
    } else {
        // Cleared row by row through RowBase, so the order and spacing of rows in memory do not
        // matter.
        for (int y = 0; y < world->Height(); ++y)
            std::memset(world->RowBase(y), 0, size_t(world->Width()) * 4);
        mError = noErr;
    }
    DisposeMemHandle(data);
    return mError;
}
