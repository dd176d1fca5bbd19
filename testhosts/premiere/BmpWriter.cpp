/*
 * Builds the whole .bmp image in memory, headers first and then the rows, and writes it with a
 * single call. The PutLE helpers store header numbers byte by byte, so the result does not depend
 * on the machine's byte order.
 */
#include "testhosts/premiere/BmpWriter.h"

#include <cstdio>
#include <vector>

namespace {

void PutLE16(std::vector<uint8_t>& out, size_t at, uint16_t v)
{
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}

void PutLE32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = uint8_t(v >> (8 * i));
}

}  // namespace

bool WriteBmpFile(const std::string& path, int32_t width, int32_t height,
                  const uint32_t* (*rowAt)(const void* frame, int32_t y), const void* frame)
{
    // Keeps every size within 32 bits.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return false;
    // Rows are padded to a multiple of 4 bytes: width 5 needs 15 and takes 16. The padding stays
    // zero from the vector's fill.
    const uint32_t rowBytes = (uint32_t(width) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * uint32_t(height);
    const uint32_t headerBytes = 14 + 40;
    std::vector<uint8_t> file(headerBytes + imageBytes, 0);
    file[0] = 'B';
    file[1] = 'M';
    PutLE32(file, 2, headerBytes + imageBytes);
    PutLE32(file, 10, headerBytes);
    PutLE32(file, 14, 40);
    PutLE32(file, 18, uint32_t(width));
    PutLE32(file, 22, uint32_t(height));  // positive: bottom-up
    PutLE16(file, 26, 1);
    PutLE16(file, 28, 24);
    PutLE32(file, 34, imageBytes);
    PutLE32(file, 38, 2835);  // 72 dpi
    PutLE32(file, 42, 2835);
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* row = rowAt(frame, y);
        // Picture row 0 lands last in the file.
        uint8_t* out = &file[headerBytes + size_t(height - 1 - y) * rowBytes];
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = row[x];
            out[3 * x] = uint8_t(p);
            out[3 * x + 1] = uint8_t(p >> 8);
            out[3 * x + 2] = uint8_t(p >> 16);
        }
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    // fclose comes first so that it runs even after a short write; its own failure also counts.
    return std::fclose(f) == 0 && ok;
}
