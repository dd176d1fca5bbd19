// The bytes a write puts into a fresh memory handle through a handle stream, for comparing records.
#pragma once
#include "base/Stream.h"
#include "base/StreamOutHandle.h"
#include "port/MemoryHandles.h"

#include <cstdint>
#include <vector>

// The handle is trimmed to what was written, copied out and freed. error, when given, receives the
// stream's error word right after the write.
template <class F>
std::vector<uint8_t> WrittenBytes(F write, OSErr* error = nullptr)
{
    Handle h = nullptr;
    {
        StreamOutHandle<BigEndian> out(h, 512);
        write(static_cast<Stream&>(out));
        if (error != nullptr)
            *error = out.GetError();
    }
    std::vector<uint8_t> bytes;
    if (h != nullptr) {
        const uint8_t* p = static_cast<const uint8_t*>(h->data);
        bytes.assign(p, p + GetMemHandleSize(h));
        DisposeMemHandle(h);
    }
    return bytes;
}

// An object's record as its WriteStream writes it.
template <class T>
std::vector<uint8_t> RecordOf(T& object, OSErr* error = nullptr)
{
    return WrittenBytes([&object](Stream& out) { object.WriteStream(out); }, error);
}
