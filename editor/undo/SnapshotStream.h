// The snapshots through which actions put state back on undo: a big-endian stream in a handle the
// action owns, written by the object's own writer and read back by its own reader (which replaces
// the object's contents).
#pragma once
#include "base/Stream.h"
#include "port/LException.h"
#include "port/MemoryHandles.h"

// Writes into a fresh handle and, only when the whole record was written, frees the old snapshot
// and keeps the new one; a failed write throws -108 and keeps the old snapshot.
template <typename Write>
void TakeSnapshot(Handle& snapshot, Write write)
{
    const int32_t kGrowth = 512;
    Handle fresh = nullptr;
    OSErr error;
    {
        StreamOutHandle<BigEndian> stream(fresh, kGrowth);
        if (stream.GetError() == noErr)
            write(stream);
        error = stream.GetError();
    }
    if (fresh == nullptr || error != noErr) {
        if (fresh != nullptr)
            DisposeMemHandle(fresh);
        throw LException(memFullErr);
    }
    if (snapshot != nullptr)
        DisposeMemHandle(snapshot);
    snapshot = fresh;
}

// Nothing without a snapshot. Answers the stream's error word after reading.
template <typename Read>
OSErr RestoreSnapshot(Handle snapshot, Read read)
{
    if (snapshot == nullptr)
        return noErr;
    StreamInHandle<BigEndian> stream(snapshot);
    read(stream);
    return stream.GetError();
}

inline void FreeSnapshot(Handle& snapshot)
{
    if (snapshot != nullptr)
        DisposeMemHandle(snapshot);
    snapshot = nullptr;
}
