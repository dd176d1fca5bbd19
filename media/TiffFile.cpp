#include "media/TiffFile.h"
#include "media/FileSpec.h"
#include "port/StringHelpers.h"
#include <cstdio>
#include <cstring>
#include <vector>
#include <tiffio.h>

namespace {

OSErr gTiffError = noErr;
char gTiffMessage[512];
int32_t gInstallCount = 0;

const uint32_t kLargestSide = 32767;

}  // namespace

void TiffErrorHandler(const char*, const char* format, va_list arguments)
{
    gTiffError = ioErr;
    std::vsnprintf(gTiffMessage, sizeof gTiffMessage, format, arguments);
}

void TiffWarningHandler(const char*, const char* format, va_list arguments)
{
    std::vsnprintf(gTiffMessage, sizeof gTiffMessage, format, arguments);
}

int32_t InstallTiffHandlers()
{
    if (++gInstallCount == 1) {
        TIFFSetErrorHandler(TiffErrorHandler);
        TIFFSetWarningHandler(TiffWarningHandler);
    }
    return 0;
}

void ReleaseTiffHandlers()
{
    --gInstallCount;
}

int32_t TiffHandlerInstallCount()
{
    return gInstallCount;
}

OSErr GetTiffErrorWord()
{
    return gTiffError;
}

const char* GetTiffMessage()
{
    return gTiffMessage;
}

bool TiffFile::IsTiffName(const FileSpec& file)
{
    static const char* const kTexts[] = {".tif", ".tiff"};
    return ExtensionBeginsWithAny(file, kTexts, 2);
}

bool TiffFile::Opener::Open(ConstStr255Param path)
{
    char text[256];
    CopyPascalToC(text, path);
    tif = TIFFOpen(text, "r");
    mHandle = tif != nullptr ? reinterpret_cast<intptr_t>(tif) : kNotOpen;
    return IsOpen();
}

void TiffFile::Opener::Close()
{
    if (!IsOpen())
        return;
    TIFFClose(tif);
    tif = nullptr;
    mHandle = kNotOpen;
}

TiffFile::TiffFile(FileSpec& file)
{
    file.OpenWith(mOpener);
    mError = mOpener.IsOpen() ? noErr : ioErr;
}

TiffFile::~TiffFile() = default;

OSErr TiffFile::Read(XGWorld* world)
{
    mError = noErr;
    if (world == nullptr) {
        mError = paramErr;
        return mError;
    }
    if (!mOpener.IsOpen()) {
        mError = ioErr;
        return mError;
    }
    uint32_t width = 0, height = 0;
    if (TIFFGetField(mOpener.tif, TIFFTAG_IMAGEWIDTH, &width) != 1 ||
        TIFFGetField(mOpener.tif, TIFFTAG_IMAGELENGTH, &height) != 1) {
        mError = ioErr;
        return mError;
    }
    // The size travels in a Rect of 16-bit values: a larger image is refused, never read into a
    // world of another size.
    if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide ||
        uint64_t(width) * height * 4 > uint64_t(INT32_MAX)) {
        mError = ioErr;
        return mError;
    }
    Rect bounds = {0, 0, int16_t(height), int16_t(width)};
    if (!world->UpdateGWorld(&bounds)) {
        mError = memFullErr;
        return mError;
    }
    // No exception leaves the reader: no room for a raster of its own is answered like a world
    // that cannot be sized.
    try {
        ReadRaster(world, width, height);
    } catch (...) {
        mError = memFullErr;
    }
    return mError;
}

void TiffFile::ReadRaster(XGWorld* world, uint32_t width, uint32_t height)
{
    // The raster is width x height pixels in contiguous rows, bottom row first: the world's own
    // bottom-up block when its rows are exactly width x 4 bytes apart.
    const bool direct = world->bottomUp && size_t(world->rowBytes) == size_t(width) * 4;
    std::vector<uint32_t> separate;
    if (!direct)
        separate.resize(size_t(width) * height);
    uint32_t* raster = direct ? reinterpret_cast<uint32_t*>(world->RowBase(int(height) - 1)) : separate.data();
    gTiffError = noErr;
    const int read = TIFFReadRGBAImage(mOpener.tif, width, height, raster, 1);
    if (read == 0) {
        mError = ioErr;
    } else if (gTiffError != noErr) {
        mError = gTiffError;
    } else {
        // libtiff packs red in the lowest byte; the engine keeps blue there.
        const size_t count = size_t(width) * height;
        for (size_t i = 0; i < count; ++i) {
            const uint32_t p = raster[i];
            raster[i] = (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
        }
        if (!direct)
            for (uint32_t r = 0; r < height; ++r)
                std::memcpy(world->RowBase(int(height - 1 - r)), raster + size_t(r) * width, size_t(width) * 4);
    }
}
