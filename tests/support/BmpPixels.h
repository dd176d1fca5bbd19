// The pixels of a 24-bit uncompressed .bmp file (as the stand-in hosts write their frames), top row
// first, each 0xRRGGBB; empty when the file is missing or not such a file.
#pragma once
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct BmpPixels {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> rgb;

    uint32_t At(int32_t x, int32_t y) const { return rgb[size_t(y * width + x)]; }
};

inline BmpPixels ReadBmpPixels(const std::string& path)
{
    BmpPixels image;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto le32 = [&file](size_t at) {
        return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 |
               uint32_t(file[at + 3]) << 24;
    };
    if (file.size() < 54 || file[0] != 'B' || file[1] != 'M' || (file[28] | file[29] << 8) != 24)
        return image;
    const uint32_t offset = le32(10);
    const int32_t width = int32_t(le32(18)), height = int32_t(le32(22));
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096)
        return image;
    const size_t rowBytes = (size_t(width) * 3 + 3) & ~size_t(3);
    if (offset > file.size() || file.size() - offset < rowBytes * size_t(height))
        return image;
    image.width = width;
    image.height = height;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = &file[offset + size_t(height - 1 - y) * rowBytes];
        for (int32_t x = 0; x < width; ++x)
            image.rgb.push_back(uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x]);
    }
    return image;
}
