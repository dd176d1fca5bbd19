// One frame of the stand-in keying host: 4-byte pixels B, G, R, A in rows of width * 4 bytes, in
// the order the plug-in sees them, with the frame record and the handle the plug-in is given.
#pragma once
#include "sdk/premiere/PremiereRecords.h"

#include <cstdint>
#include <vector>

class KeyingFrame {
public:
    KeyingFrame(int32_t width, int32_t height);
    KeyingFrame(const KeyingFrame&) = delete;
    KeyingFrame& operator=(const KeyingFrame&) = delete;

    int32_t Width() const { return mWidth; }
    int32_t Height() const { return mHeight; }
    uint8_t* At(int32_t x, int32_t y) { return mPixels.data() + (size_t(y) * size_t(mWidth) + size_t(x)) * 4; }
    const uint8_t* At(int32_t x, int32_t y) const
    {
        return mPixels.data() + (size_t(y) * size_t(mWidth) + size_t(x)) * 4;
    }
    void Set(int32_t x, int32_t y, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255);
    void Fill(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255);
    const std::vector<uint8_t>& Bytes() const { return mPixels; }
    std::vector<uint8_t>& Bytes() { return mPixels; }

    PrFrameBufferHandle Handle() { return &mRecordPointer; }
    PrFrameBufferRecord& Record() { return mRecord; }

private:
    int32_t mWidth;
    int32_t mHeight;
    std::vector<uint8_t> mPixels;
    PrFrameBufferRecord mRecord;
    PrFrameBufferRecord* mRecordPointer;
};
