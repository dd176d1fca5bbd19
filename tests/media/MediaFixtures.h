// Small valid files of every format the readers take, made in the tests: by libtiff, through the
// system's AVIFile layer, and by hand for Targa, BMP and the stand-in QuickTime's own files.
#pragma once
#include "tests/media/MediaTestFiles.h"
#include "testhosts/quicktime/ToyQuickTimeFiles.h"
#include "sdk/quicktime/QuickTimeClient.h"
#include <tiffio.h>
#include <vfw.h>

namespace mediatest {

// An 8-bit-per-sample contiguous TIFF, rows top first, whose sample s of pixel (x, y) is
// sample(x, y, s); extra: 0 none, else the kind of the fourth sample.
template <class F>
inline bool WriteTiff(const std::string& path, uint32_t width, uint32_t height, int samples, uint16_t extra, F sample)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (tif == nullptr)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    if (extra != 0) {
        uint16_t kinds[1] = {extra};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, kinds);
    }
    std::vector<uint8_t> row(size_t(width) * samples);
    bool ok = true;
    for (uint32_t y = 0; y < height && ok; ++y) {
        for (uint32_t x = 0; x < width; ++x)
            for (int s = 0; s < samples; ++s)
                row[size_t(x) * samples + s] = sample(x, y, s);
        ok = TIFFWriteScanline(tif, row.data(), y, 0) == 1;
    }
    TIFFClose(tif);
    return ok;
}

// An uncompressed 24-bit AVI of `count` 2 x 2 frames at 25 per second, written through AVIFile.
// Frame i: bottom row (i, 255 - i, 0x40), top row (i, 255 - i, 0x80) as blue, green, red.
inline bool WriteAvi(const std::string& path, int count)
{
    AVIFileInit();
    PAVIFILE file = nullptr;
    bool ok = AVIFileOpenA(&file, path.c_str(), OF_WRITE | OF_CREATE, nullptr) == 0;
    PAVISTREAM stream = nullptr;
    if (ok) {
        AVISTREAMINFOA info = {};
        info.fccType = streamtypeVIDEO;
        info.dwScale = 1;
        info.dwRate = 25;
        info.dwSuggestedBufferSize = 16;
        SetRect(&info.rcFrame, 0, 0, 2, 2);
        ok = AVIFileCreateStreamA(file, &stream, &info) == 0;
    }
    if (ok) {
        BITMAPINFOHEADER format = {};
        format.biSize = sizeof format;
        format.biWidth = 2;
        format.biHeight = 2;
        format.biPlanes = 1;
        format.biBitCount = 24;
        format.biCompression = BI_RGB;
        format.biSizeImage = 16;
        ok = AVIStreamSetFormat(stream, 0, &format, sizeof format) == 0;
    }
    for (int i = 0; ok && i < count; ++i) {
        const uint8_t b = uint8_t(i), g = uint8_t(255 - i);
        uint8_t bits[16] = {b, g, 0x40, b, g, 0x40, 0, 0, b, g, 0x80, b, g, 0x80, 0, 0};
        ok = AVIStreamWrite(stream, i, 1, bits, sizeof bits, AVIIF_KEYFRAME, nullptr, nullptr) == 0;
    }
    if (stream != nullptr)
        AVIStreamRelease(stream);
    if (file != nullptr)
        AVIFileRelease(file);
    AVIFileExit();
    return ok;
}

// The stand-in QuickTime's movie and picture files (see ToyQuickTimeFiles.h).
inline Bytes ToyMovie(int32_t scale, int32_t duration, Rect box, std::vector<OSType> tracks)
{
    BE m;
    m.U32(toyqt::kMovieMagic).U32(uint32_t(scale)).U32(uint32_t(duration));
    m.U16(box.top).U16(box.left).U16(box.bottom).U16(box.right).U16(int(tracks.size()));
    for (OSType t : tracks)
        m.U32(t);
    return m.bytes;
}

inline Bytes ToyPicture(Rect bounds, uint32_t flags, uint32_t seed)
{
    BE p;
    p.U32(toyqt::kPictureMagic).U16(bounds.top).U16(bounds.left).U16(bounds.bottom).U16(bounds.right);
    p.U32(flags).U32(seed);
    return p.bytes;
}

// A 2 x 2 24-bit bottom-up .bmp with an information header.
inline Bytes SmallBmp(int bits = 24)
{
    LE f;
    const uint32_t colours = bits <= 8 ? (1u << bits) : 0;
    const uint32_t row = ((uint32_t(bits) * 2 + 31) / 32) * 4;
    const uint32_t offset = 14 + 40 + colours * 4;
    f.U8('B').U8('M').U32(offset + row * 2).U16(0).U16(0).U32(offset);
    f.U32(40).U32(2).U32(2).U16(1).U16(bits).U32(0).U32(row * 2).U32(0).U32(0).U32(0).U32(0);
    for (uint32_t i = 0; i < colours; ++i)
        f.U8(int(i)).U8(int(255 - i)).U8(int(i * 7)).U8(0);
    for (uint32_t i = 0; i < row * 2; ++i)
        f.U8(int(i * 37));
    return f.bytes;
}

}  // namespace mediatest
