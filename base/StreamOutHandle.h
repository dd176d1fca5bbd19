// Output streams into a caller's memory handle (grown as needed, trimmed at the end) or into a
// caller's fixed block.
#pragma once
#include "base/Stream.h"
#include "port/MemoryHandles.h"
#include <algorithm>
#include <cstring>

// Writes from offset 0 of the handle held in the caller's variable, making one of growthStep bytes
// when the variable is null. The handle stays the caller's; on destruction it is cut to the bytes
// written.
template <class E>
class StreamOutHandle : public Stream {
public:
    StreamOutHandle(Handle& handle, int32_t growthStep) : mHandle(handle), mGrowthStep(std::max<int32_t>(growthStep, 0))
    {
        if (mHandle == nullptr) {
            mHandle = NewMemHandle(mGrowthStep);
            SetError(mHandle != nullptr ? MemError() : OSErr(memFullErr));
        }
        mCapacity = mHandle != nullptr ? GetMemHandleSize(mHandle) : 0;
    }
    ~StreamOutHandle() override
    {
        if (mHandle != nullptr) {
            SetMemHandleSize(mHandle, mPosition);
            SetError(MemError());
        }
    }

    // Grows the handle to the larger of capacity + growth step and the end of the write; a failed
    // growth answers -108 and writes nothing.
    OSErr Write(const void* bytes, int32_t count) override
    {
        if (count < 0)
            return paramErr;
        OSErr err = Reserve(count);
        if (err != noErr)
            return err;
        if (count > 0)
            std::memcpy(static_cast<uint8_t*>(mHandle->data) + mPosition, bytes, size_t(count));
        mPosition += count;
        return noErr;
    }
    // Skipped bytes keep whatever the handle held.
    OSErr Skip(int32_t count) override
    {
        if (count < 0)
            return paramErr;
        OSErr err = Reserve(count);
        if (err == noErr)
            mPosition = int32_t(std::min<int64_t>(int64_t(mPosition) + count, mCapacity));
        return err;
    }
    Endian& GetEndian() override { return mEndian; }

    int32_t GetPosition() const { return mPosition; }

private:
    OSErr Reserve(int32_t count)
    {
        if (mHandle == nullptr)
            return memFullErr;
        int64_t end = int64_t(mPosition) + count;
        if (end <= mCapacity)
            return noErr;
        int64_t size = std::max<int64_t>(int64_t(mCapacity) + mGrowthStep, end);
        if (size > INT32_MAX)
            return memFullErr;
        SetMemHandleSize(mHandle, int32_t(size));
        OSErr err = MemError();
        SetError(err);
        mCapacity = GetMemHandleSize(mHandle);
        if (err == noErr && mCapacity < end)
            err = memFullErr;
        return err;
    }

    Handle& mHandle;
    int32_t mCapacity = 0;
    int32_t mPosition = 0;
    int32_t mGrowthStep;
    E mEndian;
};

// Writes into a fixed block; a write that does not fit answers -108 and writes nothing.
template <class E>
class StreamOutPointer : public Stream {
public:
    StreamOutPointer(void* data, int32_t size)
        : mData(static_cast<uint8_t*>(data)), mSize(data != nullptr && size > 0 ? size : 0)
    {
    }

    OSErr Write(const void* bytes, int32_t count) override
    {
        if (count < 0)
            return paramErr;
        if (count > mSize - mPosition)
            return memFullErr;
        if (count > 0)
            std::memcpy(mData + mPosition, bytes, size_t(count));
        mPosition += count;
        return noErr;
    }
    OSErr Skip(int32_t count) override
    {
        if (count < 0)
            return paramErr;
        if (count > mSize - mPosition)
            return memFullErr;
        mPosition += count;
        return noErr;
    }
    Endian& GetEndian() override { return mEndian; }

    int32_t GetPosition() const { return mPosition; }

private:
    uint8_t* mData;
    int32_t mSize;
    int32_t mPosition = 0;
    E mEndian;
};
