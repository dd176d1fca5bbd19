#include "media/AVIFile.h"
#include "media/AviStructure.h"
#include "media/FileSpec.h"
#include "port/StringHelpers.h"
#include "port/XDibImage.h"
#include <cmath>
#include <cstring>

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
    if (path[0] == 0 || !IsWellFormedAviFile(text) ||
        AVIStreamOpenFromFileA(&mStream, text, streamtypeVIDEO, 0, OF_READ, nullptr) != 0) {
        mStream = nullptr;
        mError = ioErr;
        return;
    }
    // A stream that tells nothing of its rate and length cannot be read: let it go at once.
    if (AVIStreamInfoA(mStream, &mInfo, sizeof mInfo) != 0) {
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

OSErr AVIFile::Read(XGWorld* world)
{
    mError = ioErr;
    if (mStream == nullptr)
        return mError;
    if (world == nullptr) {
        mError = paramErr;
        return mError;
    }
    LONG sample = AVIStreamTimeToSample(mStream, CurrentFrameTime());
    if (sample >= LONG(mInfo.dwLength))
        sample = LONG(mInfo.dwLength) - 1;
    if (sample < 0)
        sample = 0;
    PGETFRAME frames = AVIStreamGetFrameOpen(mStream, nullptr);
    if (frames == nullptr)
        return mError;
    const BITMAPINFOHEADER* bitmap = static_cast<const BITMAPINFOHEADER*>(AVIStreamGetFrame(frames, sample));
    if (bitmap == nullptr) {
        AVIStreamGetFrameClose(frames);
        return mError;
    }
    if (bitmap->biCompression != BI_RGB) {
        // Ask again for uncompressed frames of the same size and bit count.
        BITMAPINFOHEADER wanted = *bitmap;
        wanted.biCompression = BI_RGB;
        wanted.biSizeImage = 0;
        AVIStreamGetFrameClose(frames);
        frames = AVIStreamGetFrameOpen(mStream, &wanted);
        if (frames == nullptr)
            return mError;
        bitmap = static_cast<const BITMAPINFOHEADER*>(AVIStreamGetFrame(frames, sample));
        if (bitmap == nullptr) {
            AVIStreamGetFrameClose(frames);
            return mError;
        }
    }
    try {
        XDibImage wide;
        if (!wide.FromPackedDib(bitmap, nullptr, 32) || wide.GetBits() == nullptr) {
            mError = memFullErr;
        } else {
            const int32_t width = wide.header->biWidth;
            const int32_t stored = wide.header->biHeight;
            const int32_t height = stored < 0 ? -stored : stored;
            Rect bounds = stored < 0 ? Rect{int16_t(height), 0, 0, int16_t(width)}
                                     : Rect{0, 0, int16_t(height), int16_t(width)};
            if (!world->UpdateGWorld(&bounds)) {
                mError = memFullErr;
            } else {
                const size_t rowBytes = size_t(width) * 4;
                const uint8_t* bits = static_cast<const uint8_t*>(wide.GetBits());
                uint8_t* first = world->bottomUp ? world->RowBase(height - 1) : world->RowBase(0);
                for (int32_t r = 0; r < height; ++r)
                    std::memcpy(first + ptrdiff_t(r) * world->rowBytes, bits + rowBytes * size_t(r), rowBytes);
                mError = noErr;
            }
        }
    } catch (...) {
        mError = ioErr;
    }
    AVIStreamGetFrameClose(frames);
    return mError;
}
