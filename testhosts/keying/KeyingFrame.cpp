/*
 * Sets up a zeroed picture and a frame record that points straight into it, so what a plug-in
 * writes through the handle shows up in At and Bytes.
 */
#include "testhosts/keying/KeyingFrame.h"

#include <cstring>

KeyingFrame::KeyingFrame(int32_t width, int32_t height)
    : mWidth(width), mHeight(height), mPixels(size_t(width) * size_t(height) * 4, 0), mRecord(), mRecordPointer(&mRecord)
{
    std::memset(&mRecord, 0, sizeof mRecord);
    mRecord.right = width;
    mRecord.bottom = height;
    mRecord.rowBytes = width * 4;
    mRecord.bitsPerPixel = 32;
    // The vector must not be resized afterwards: its storage could move and leave this pointer
    // dangling.
    mRecord.baseAddr = mPixels.data();
}

void KeyingFrame::Set(int32_t x, int32_t y, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    uint8_t* p = At(x, y);
    p[0] = blue;
    p[1] = green;
    p[2] = red;
    p[3] = alpha;
}

void KeyingFrame::Fill(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    for (int32_t y = 0; y < mHeight; ++y)
        for (int32_t x = 0; x < mWidth; ++x)
            Set(x, y, red, green, blue, alpha);
}
