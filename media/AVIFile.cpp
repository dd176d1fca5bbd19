#include "media/AVIFile.h"
#include "media/AviStructure.h"
#include "media/FileSpec.h"
#include "port/StringHelpers.h"
#include "port/XDibImage.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

bool AVIFile::IsAviName(const FileSpec& file)
{
    static const char* const kTexts[] = {".avi"};
    return ExtensionBeginsWithAny(file, kTexts, 1);
}

AVIFile::AVIFile(FileSpec& file, float frameRate, bool optionFlag) : VideoFile(frameRate, optionFlag)
{
    std::memset(&mInfo, 0, sizeof mInfo);
    AVIFileInit();
    Str255 path;
    file.CopyPathTo(path);
    char text[256];
    CopyPascalToC(text, path);
    // The system's parser is given only files whose structure holds together.
    if (path[0] == 0 || !IsWellFormedAviFile(text, &mHeldSamples) ||
        AVIStreamOpenFromFileA(&mStream, text, streamtypeVIDEO, 0, OF_READ, nullptr) != 0) {
        mStream = nullptr;
        mError = ioErr;
        return;
    }
    // A stream that tells nothing of its rate and length cannot be read, nor can one whose rate or
    // scale is 0, in which no frame has a time: let it go at once. Nor can a stream that starts
    // later (its header's start) where the system's layer cannot read from that start: any sample
    // of a stream of fixed-size samples that starts later stops the process, and a start past
    // every sample held leaves no frame.
    if (AVIStreamInfoA(mStream, &mInfo, sizeof mInfo) != 0 || mInfo.dwRate == 0 || mInfo.dwScale == 0 ||
        (mInfo.dwStart != 0 && (mInfo.dwSampleSize != 0 || mInfo.dwStart >= mHeldSamples))) {
        AVIStreamRelease(mStream);
        mStream = nullptr;
        mError = ioErr;
    }
}

AVIFile::~AVIFile()
{
    if (mStream != nullptr) {
        AVIStreamRelease(mStream);
        mStream = nullptr;
    }
    AVIFileExit();
}

int32_t AVIFile::GetFrameCount()
{
    if (mStream == nullptr || mInfo.dwRate == 0)
        return 0;
    const double frames = double(mInfo.dwLength) * double(GetFrameRate()) / double(mInfo.dwRate) * double(mInfo.dwScale);
    if (!(frames >= 0.0) || frames >= 2147483647.0)
        return frames >= 2147483647.0 ? INT32_MAX : 0;
    return int32_t(frames);
}

int32_t AVIFile::CurrentFrameTime()
{
    float f = float(GetCurrentFrame());
    if (GetOptionFlag())
        f *= 0.5f;
    const float ms = f / GetFrameRate() * 1000.0f;
    if (!(ms >= 0.0f))
        return 0;
    return ms >= 2147483647.0f ? INT32_MAX : int32_t(ms);
}

namespace {

// Formats larger than a header with a full table and room for later header fields are no frames
// the reader widens.
const LONG kLargestFormat = 64 * 1024;

// Widens a frame into the world. The frame's bytes were checked to hold its header's geometry.
OSErr WidenIntoWorld(const BITMAPINFOHEADER* format, size_t formatBytes, const void* bits, size_t bitsBytes,
                     XGWorld* world)
{
    XDibImage wide;
    if (!wide.FromPackedDib(format, formatBytes, bits, bitsBytes, 32) || wide.GetBits() == nullptr)
        return memFullErr;
    const int32_t width = wide.header->biWidth;
    const int32_t stored = wide.header->biHeight;
    const int32_t height = stored < 0 ? -stored : stored;
    Rect bounds = stored < 0 ? Rect{int16_t(height), 0, 0, int16_t(width)} : Rect{0, 0, int16_t(height), int16_t(width)};
    if (!world->UpdateGWorld(&bounds))
        return memFullErr;
    const size_t rowBytes = size_t(width) * 4;
    const uint8_t* wideBits = static_cast<const uint8_t*>(wide.GetBits());
    uint8_t* first = world->bottomUp ? world->RowBase(height - 1) : world->RowBase(0);
    for (int32_t r = 0; r < height; ++r)
        std::memcpy(first + ptrdiff_t(r) * world->rowBytes, wideBits + rowBytes * size_t(r), rowBytes);
    return noErr;
}

}  // namespace

OSErr AVIFile::Read(XGWorld* world)
{
    mError = ioErr;
    if (mStream == nullptr)
        return mError;
    if (world == nullptr) {
        mError = paramErr;
        return mError;
    }
    // The system's layer stops the process when asked for a sample before the stream's start or
    // past those the file holds: only [start, start + length) is asked for, and no number past the
    // samples held (a layer may take a sample's number as its place in the file). Frames past
    // them show the last one held, as frames past the stated length do.
    const int64_t first = mInfo.dwStart;
    const int64_t end = std::min(first + int64_t(mInfo.dwLength), int64_t(mHeldSamples));
    if (end <= first)
        return mError;
    int64_t wanted = AVIStreamTimeToSample(mStream, CurrentFrameTime());
    wanted = std::max(first, std::min(wanted, end - 1));
    LONG sample = LONG(wanted);
    // The layer's own index has the last word: a sample it does not hold is refused, and an empty
    // one (a dropped frame) shows the sample before it.
    sample = AVIStreamFindSample(mStream, sample, FIND_ANY | FIND_PREV);
    if (sample < first)
        return mError;
    try {
        std::vector<uint8_t> format;
        mError = ReadUncompressedFormat(sample, format) ? ReadUncompressed(sample, format, world)
                                                         : ReadThroughDecompressor(sample, world);
    } catch (const std::bad_alloc&) {
        mError = memFullErr;
    } catch (...) {
        mError = ioErr;
    }
    return mError;
}

bool AVIFile::ReadUncompressedFormat(LONG sample, std::vector<uint8_t>& format)
{
    LONG size = 0;
    if (AVIStreamReadFormat(mStream, sample, nullptr, &size) != 0 || size < LONG(sizeof(BITMAPINFOHEADER)) ||
        size > kLargestFormat)
        return false;
    format.assign(size_t(size), 0);
    if (AVIStreamReadFormat(mStream, sample, format.data(), &size) != 0 || size < LONG(sizeof(BITMAPINFOHEADER)))
        return false;
    format.resize(std::min(format.size(), size_t(size)));
    BITMAPINFOHEADER header;
    std::memcpy(&header, format.data(), sizeof header);
    return header.biCompression == BI_RGB;
}

// Uncompressed samples are read as they are stored. The system's frame decompressor is not asked
// for them: a file that flags its chunks as compressed data makes it take every sample after the
// first for a difference frame and hand back an earlier sample than the one asked for.
OSErr AVIFile::ReadUncompressed(LONG sample, const std::vector<uint8_t>& format, XGWorld* world)
{
    const BITMAPINFOHEADER* header = reinterpret_cast<const BITMAPINFOHEADER*>(format.data());
    const uint64_t needed = XDibImage::RowBytesNeeded(header);
    LONG stored = 0;
    if (needed == 0 || AVIStreamRead(mStream, sample, 1, nullptr, 0, &stored, nullptr) != 0 ||
        uint64_t(stored) < needed)
        return ioErr;
    std::vector<uint8_t> bits(size_t(stored), 0);
    LONG got = 0;
    if (AVIStreamRead(mStream, sample, 1, bits.data(), stored, &got, nullptr) != 0 || got < 0 ||
        !XDibImage::Fits(header, format.size(), bits.data(), size_t(got)))
        return ioErr;
    return WidenIntoWorld(header, format.size(), bits.data(), size_t(got), world);
}

OSErr AVIFile::ReadThroughDecompressor(LONG sample, XGWorld* world)
{
    PGETFRAME frames = AVIStreamGetFrameOpen(mStream, nullptr);
    if (frames == nullptr)
        return ioErr;
    const BITMAPINFOHEADER* bitmap = static_cast<const BITMAPINFOHEADER*>(AVIStreamGetFrame(frames, sample));
    if (bitmap == nullptr) {
        AVIStreamGetFrameClose(frames);
        return ioErr;
    }
    if (bitmap->biCompression != BI_RGB) {
        // Ask again for uncompressed frames of the same size and bit count.
        BITMAPINFOHEADER wanted = *bitmap;
        wanted.biCompression = BI_RGB;
        wanted.biSizeImage = 0;
        AVIStreamGetFrameClose(frames);
        frames = AVIStreamGetFrameOpen(mStream, &wanted);
        if (frames == nullptr)
            return ioErr;
        bitmap = static_cast<const BITMAPINFOHEADER*>(AVIStreamGetFrame(frames, sample));
        if (bitmap == nullptr) {
            AVIStreamGetFrameClose(frames);
            return ioErr;
        }
    }
    // The frame the decompressor hands back is as long as its header says: header, palette and
    // biSizeImage bytes of rows (the geometry's when 0). Rows said to be shorter are refused.
    OSErr result = ioErr;
    const uint64_t extent = XDibImage::PackedDibBytes(bitmap);
    if (extent != 0 && extent <= SIZE_MAX && XDibImage::Fits(bitmap, size_t(extent), nullptr, 0))
        result = WidenIntoWorld(bitmap, size_t(extent), nullptr, 0, world);
    AVIStreamGetFrameClose(frames);
    return result;
}
