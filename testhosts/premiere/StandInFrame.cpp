/*
 * Holds a picture in one pixel buffer, which must keep its size because the record lent to the
 * engine points into it, and reads it by picture row when copying into another record or writing a
 * BMP.
 */
#include "testhosts/premiere/StandInFrame.h"

#include "testhosts/premiere/BmpWriter.h"

#include <algorithm>
#include <cstring>
#include <cstdlib>

StandInFrame::StandInFrame(int32_t width, int32_t height)
    : mWidth(width), mHeight(height), mPixels(size_t(width) * size_t(height), 0xFF000000u), mRecord(),
      mRecordPointer(&mRecord)
{
    std::memset(&mRecord, 0, sizeof mRecord);
    mRecord.left = 0;
    mRecord.top = 0;
    mRecord.right = width;
    mRecord.bottom = height;
    mRecord.rowBytes = width * 4;
    mRecord.bitsPerPixel = 32;
    mRecord.baseAddr = mPixels.data();
}

void StandInFrame::Fill(uint32_t pixel)
{
    std::fill(mPixels.begin(), mPixels.end(), pixel);
}

bool StandInFrame::CopyInto(PrFrameBufferRecord& target) const
{
    if (target.baseAddr == nullptr || target.bitsPerPixel != 32)
        return false;
    const int32_t width = target.right - target.left;
    const int32_t signedHeight = target.top - target.bottom;  // negative: rows bottom-up
    const int32_t height = std::abs(signedHeight);
    const int32_t rowBytes = target.rowBytes & 0x3FFF;
    // A row 720 pixels wide needs at least 2880 bytes; with a shorter stride each row written
    // would run into its neighbour.
    if (width <= 0 || height == 0 || rowBytes < width * 4)
        return false;
    uint8_t* base = static_cast<uint8_t*>(target.baseAddr);
    for (int32_t y = 0; y < height; ++y) {
        // In a bottom-up target picture row 0 lies last in memory: at height 486 it goes to memory
        // row 485.
        const int32_t memoryRow = signedHeight < 0 ? height - 1 - y : y;
        uint32_t* out = reinterpret_cast<uint32_t*>(base + size_t(memoryRow) * size_t(rowBytes));
        if (width == mWidth && height == mHeight) {
            std::memcpy(out, Row(y), size_t(width) * 4);
            continue;
        }
        // The engine asks for smaller frames at its reduced preview resolutions: it gets the
        // whole picture, as a host scales its frames to the size asked.
        const uint32_t* in = Row(int32_t(int64_t(y) * mHeight / height));
        // Integer division picks the source column: when 720 shrinks to 360, x = 100 reads column
        // 200. The product is formed in 64 bits so that it cannot overflow.
        for (int32_t x = 0; x < width; ++x)
            out[x] = in[int64_t(x) * mWidth / width];
    }
    return true;
}

namespace {

const uint32_t* RowOfFrame(const void* frame, int32_t y)
{
    return static_cast<const StandInFrame*>(frame)->Row(y);
}

}  // namespace

bool StandInFrame::WriteBmp(const std::string& path) const
{
    return WriteBmpFile(path, mWidth, mHeight, RowOfFrame, this);
}
