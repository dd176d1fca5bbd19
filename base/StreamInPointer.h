// Input streams over a caller's memory block or memory handle, read in place.
#pragma once
#include "base/Stream.h"
#include "port/MemoryHandles.h"
#include <cstring>

template <class E>
class StreamInPointer : public Stream {
public:
    // A null pointer or a negative size gives an empty stream.
    StreamInPointer(const void* data, int32_t size)
        : mData(static_cast<const uint8_t*>(data)), mSize(data != nullptr && size > 0 ? size : 0)
    {
    }

    // -39 without consuming anything when fewer than count bytes are left (or count is negative).
    OSErr Read(void* buffer, int32_t count) override
    {
        if (count < 0 || count > mSize - mPosition)
            return eofErr;
        if (count > 0)
            std::memcpy(buffer, mData + mPosition, size_t(count));
        mPosition += count;
        return noErr;
    }
    OSErr Skip(int32_t count) override
    {
        if (count < 0 || count > mSize - mPosition)
            return eofErr;
        mPosition += count;
        return noErr;
    }
    Endian& GetEndian() override { return mEndian; }
    int32_t GetBytesLeft() const override { return mSize - mPosition; }

    int32_t GetPosition() const { return mPosition; }
    int32_t GetSize() const { return mSize; }

protected:
    const uint8_t* mData;
    int32_t mSize;
    int32_t mPosition = 0;
    E mEndian;
};

// Reads a handle the caller keeps owning; the handle stays locked while the stream lives.
// A null handle reads as an empty stream.
template <class E>
class StreamInHandle : public StreamInPointer<E> {
public:
    explicit StreamInHandle(Handle handle)
        : StreamInPointer<E>(handle != nullptr ? Lock(handle) : nullptr,
                             handle != nullptr ? GetMemHandleSize(handle) : 0),
          mHandle(handle)
    {
    }
    ~StreamInHandle() override
    {
        if (mHandle != nullptr)
            HUnlock(mHandle);
    }

private:
    static const void* Lock(Handle handle)
    {
        HLock(handle);
        return handle->data;
    }
    Handle mHandle;
};
