// The TIFF files of tests/media/tiff: written by the native libtiff tools in every compression,
// photometric, depth, byte order and layout the reader is held to, with the host's tiff2rgba
// decoding of each (tiff/make_files.py makes both).
#pragma once
#include <string>

namespace mediatest {

// Every picture is this size: odd, so tiles are partial and chroma blocks padded.
const int kTiffSampleWidth = 37;
const int kTiffSampleHeight = 21;

// A file of the folder by its Wine path.
inline std::string TiffSample(const std::string& name)
{
    std::string path = std::string(ZFX_TIFF_FILES) + "/" + name;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// One file of each compression.
const char* const kTiffCodecSamples[] = {
    "rgb8-none-le-strips.tif",    "rgb8-lzw-be-tiles.tif",       "grey8-packbits-be-strips.tif",
    "rgb8-zip-le-strips.tif",     "rgb8-jpeg-le-strips.tif",     "rgb8-oldjpeg-le-strips.tif",
    "rgb16-lzma-be-strips.tif",   "rgba8-zstd-be-strips.tif",    "rgb8-webp-le-strips.tif",
    "rgba8-webplossless-be-tiles.tif", "white1-g4-le-strips.tif",
};

}  // namespace mediatest
