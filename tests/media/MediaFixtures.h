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

// The format of an uncompressed video stream: its header and, at 8 bits or fewer, its table.
struct AviFormat {
    int bits;
    int32_t width, height;
    Bytes palette;  // 4-byte entries; biClrUsed is their count

    uint32_t RowBytes() const { return uint32_t((bits * width + 31) / 32 * 4); }
    uint32_t ImageBytes() const { return RowBytes() * uint32_t(height < 0 ? -height : height); }
    // BITMAPINFOHEADER and table as a stream stores them.
    Bytes Stored() const
    {
        LE f;
        f.U32(40).U32(uint32_t(width)).U32(uint32_t(height)).U16(1).U16(bits).U32(BI_RGB).U32(ImageBytes());
        f.U32(0).U32(0).U32(uint32_t(palette.size() / 4)).U32(0).Raw(palette);
        return f.bytes;
    }
};

// An uncompressed AVI of `count` frames at 25 per second written through AVIFile; frame i holds
// the rows rows(i) (padding included, bottom row first for a positive height).
template <class Rows>
inline bool WriteAviFrames(const std::string& path, const AviFormat& format, int count, Rows rows)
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
        info.dwSuggestedBufferSize = format.ImageBytes();
        SetRect(&info.rcFrame, 0, 0, format.width, format.height < 0 ? -format.height : format.height);
        ok = AVIFileCreateStreamA(file, &stream, &info) == 0;
    }
    if (ok) {
        Bytes header = format.Stored();
        ok = AVIStreamSetFormat(stream, 0, header.data(), LONG(header.size())) == 0;
    }
    for (int i = 0; ok && i < count; ++i) {
        Bytes bits = rows(i);
        ok = AVIStreamWrite(stream, i, 1, bits.data(), LONG(bits.size()), AVIIF_KEYFRAME, nullptr, nullptr) == 0;
    }
    if (stream != nullptr)
        AVIStreamRelease(stream);
    if (file != nullptr)
        AVIFileRelease(file);
    AVIFileExit();
    return ok;
}

// An uncompressed 24-bit AVI of `count` 2 x 2 frames at 25 per second, written through AVIFile.
// Frame i: bottom row (i, 255 - i, 0x40), top row (i, 255 - i, 0x80) as blue, green, red.
inline bool WriteAvi(const std::string& path, int count)
{
    return WriteAviFrames(path, AviFormat{24, 2, 2, {}}, count, [](int i) {
        const uint8_t b = uint8_t(i), g = uint8_t(255 - i);
        return Bytes{b, g, 0x40, b, g, 0x40, 0, 0, b, g, 0x80, b, g, 0x80, 0, 0};
    });
}

// An AVI file built byte by byte, as other writers lay it out: one video stream, its samples as
// 'NNdb' chunks (or 'NNdc' when dcChunks), an idx1 index flagging each a key frame, and the main
// header's "trust the chunk type" flag when asked. The stream header states `length` samples (0:
// as many as there are).
inline Bytes AviFileBytes(const AviFormat& format, const std::vector<Bytes>& samples, bool dcChunks,
                          bool trustChunkType, uint32_t length = 0)
{
    const Bytes strf = format.Stored();
    LE strh;
    strh.U32(0x73646976).U32(0x20424944).U32(0).U32(0).U32(0).U32(1).U32(25).U32(0);  // vids, 'DIB ', rate 25
    strh.U32(length != 0 ? length : uint32_t(samples.size())).U32(format.ImageBytes()).U32(0xFFFFFFFFu).U32(0);
    strh.U16(0).U16(0).U16(format.width).U16(format.height < 0 ? -format.height : format.height);
    LE strl;
    strl.Raw({'s', 't', 'r', 'l'}).Raw({'s', 't', 'r', 'h'}).U32(uint32_t(strh.bytes.size())).Raw(strh.bytes);
    strl.Raw({'s', 't', 'r', 'f'}).U32(uint32_t(strf.size())).Raw(strf);
    LE avih;
    avih.U32(40000).U32(0).U32(0).U32(0x10 | (trustChunkType ? 0x800 : 0)).U32(uint32_t(samples.size()));
    avih.U32(0).U32(1).U32(format.ImageBytes()).U32(uint32_t(format.width));
    avih.U32(uint32_t(format.height < 0 ? -format.height : format.height)).U32(0).U32(0).U32(0).U32(0);
    LE hdrl;
    hdrl.Raw({'h', 'd', 'r', 'l'}).Raw({'a', 'v', 'i', 'h'}).U32(uint32_t(avih.bytes.size())).Raw(avih.bytes);
    hdrl.Raw({'L', 'I', 'S', 'T'}).U32(uint32_t(strl.bytes.size())).Raw(strl.bytes);
    LE movi, idx1;
    movi.Raw({'m', 'o', 'v', 'i'});
    const Bytes id = {'0', '0', 'd', uint8_t(dcChunks ? 'c' : 'b')};
    for (const Bytes& sample : samples) {
        idx1.Raw(id).U32(AVIIF_KEYFRAME).U32(uint32_t(movi.bytes.size())).U32(uint32_t(sample.size()));
        movi.Raw(id).U32(uint32_t(sample.size())).Raw(sample);
        if (sample.size() & 1)
            movi.U8(0);
    }
    LE riff;
    riff.Raw({'A', 'V', 'I', ' '});
    riff.Raw({'L', 'I', 'S', 'T'}).U32(uint32_t(hdrl.bytes.size())).Raw(hdrl.bytes);
    riff.Raw({'L', 'I', 'S', 'T'}).U32(uint32_t(movi.bytes.size())).Raw(movi.bytes);
    riff.Raw({'i', 'd', 'x', '1'}).U32(uint32_t(idx1.bytes.size())).Raw(idx1.bytes);
    LE file;
    file.Raw({'R', 'I', 'F', 'F'}).U32(uint32_t(riff.bytes.size())).Raw(riff.bytes);
    return file.bytes;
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
