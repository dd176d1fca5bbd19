// One frame of the stand-in host: 32-bit pixels stored bottom-up as the host's frame-buffer
// records describe them (bounds 0, 0, width, height, so height = top - bottom is negative), and
// the record and the handle the engine is given.
#pragma once
#include "sdk/premiere/PremiereRecords.h"

#include <cstdint>
#include <string>
#include <vector>

class StandInFrame {
public:
    StandInFrame(int32_t width, int32_t height);
    StandInFrame(const StandInFrame&) = delete;
    StandInFrame& operator=(const StandInFrame&) = delete;

    int32_t Width() const { return mWidth; }
    int32_t Height() const { return mHeight; }
    // Picture row y, 0 at the top.
    uint32_t* Row(int32_t y) { return mPixels.data() + size_t(mHeight - 1 - y) * size_t(mWidth); }
    const uint32_t* Row(int32_t y) const { return mPixels.data() + size_t(mHeight - 1 - y) * size_t(mWidth); }
    void Fill(uint32_t pixel);

    // The handle to this frame's record; the record points at the pixels.
    PrFrameBufferHandle Handle() { return &mRecordPointer; }

    // Fills a frame-buffer record someone else described (a frame callback's target) with this
    // whole frame, scaled to the record's size by taking the nearest pixel. False when the record
    // cannot be used.
    bool CopyInto(PrFrameBufferRecord& target) const;

    bool WriteBmp(const std::string& path) const;

private:
    int32_t mWidth;
    int32_t mHeight;
    std::vector<uint32_t> mPixels;
    PrFrameBufferRecord mRecord;
    PrFrameBufferRecord* mRecordPointer;
};
