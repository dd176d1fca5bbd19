/*
 * Loads a Windows bitmap into the caller's world as 32-bit pixels. The constructor only stores the
 * path; each read decodes the file, sizes the world to the picture and copies the rows. Each read
 * also replaces the stored error, so an earlier failure does not linger.
 */
#include "media/BitmapFile.h"
#include "media/FileSpec.h"
#include "port/XDibImage.h"
#include <cstring>

bool BitmapFile::IsBitmapName(const FileSpec& file)
{
    static const char* const kTexts[] = {".bmp", ".dib", ".bitmap"};
    return ExtensionBeginsWithAny(file, kTexts, 3);
}

BitmapFile::BitmapFile(const FileSpec& file)
{
    file.GetPathString(mPath);
}

BitmapFile::~BitmapFile() = default;

OSErr BitmapFile::Read(XGWorld* world)
{
    try {
        if (world == nullptr) {
            mError = paramErr;
            return mError;
        }
        XDibImage dib;
        if (!dib.FromFile(mPath.c_str(), 32) || dib.GetBits() == nullptr) {
            mError = ioErr;
            return mError;
        }
        const int32_t width = dib.header->biWidth;
        const int32_t stored = dib.header->biHeight;
        const int32_t height = stored < 0 ? -stored : stored;
        // Rows stay in file order: bottom row first, or top row first for a negative height,
        // which gives a world of top-down rows.
        Rect bounds = stored < 0 ? Rect{int16_t(height), 0, 0, int16_t(width)} : Rect{0, 0, int16_t(height), int16_t(width)};
        // Sized only after decoding has worked, so an unreadable file leaves the world as it was.
        if (!world->UpdateGWorld(&bounds)) {
            mError = memFullErr;
            return mError;
        }
        const size_t rowBytes = size_t(width) * 4;
        const uint8_t* bits = static_cast<const uint8_t*>(dib.GetBits());
        uint8_t* first = world->bottomUp ? world->RowBase(height - 1) : world->RowBase(0);
        // One block copy is right only when both row lengths agree. A width of 10 gives 40 bytes;
        // if the world's rows take 48, each is copied alone.
        if (size_t(world->rowBytes) == rowBytes)
            std::memcpy(first, bits, rowBytes * size_t(height));
        else
            for (int32_t r = 0; r < height; ++r)
                std::memcpy(first + ptrdiff_t(r) * world->rowBytes, bits + rowBytes * size_t(r), rowBytes);
        mError = noErr;
    } catch (...) {
        // Exceptions end here as an error code and do not reach the caller.
        mError = ioErr;
    }
    return mError;
}
