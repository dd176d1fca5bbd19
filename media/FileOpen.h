// The base of every opener: an object that opens one kind of file from a path and keeps what the
// opening gave (a file handle, a movie file reference, a TIFF handle) until it closes.
#pragma once
#include "port/MacTypes.h"
#include <cstdint>

class FileOpen {
public:
    // The one value meaning "no file open", whatever kind of handle an opener keeps.
    static constexpr intptr_t kNotOpen = -1;

    explicit FileOpen(bool forWriting) : mHandle(kNotOpen), mForWriting(forWriting) {}
    virtual ~FileOpen() = default;
    FileOpen(const FileOpen&) = delete;
    FileOpen& operator=(const FileOpen&) = delete;

    // Opens the file named by the Str255 path; true when the handle is valid afterwards.
    virtual bool Open(ConstStr255Param path) = 0;

    bool IsOpen() const { return mHandle != kNotOpen; }
    bool IsForWriting() const { return mForWriting; }
    intptr_t GetHandle() const { return mHandle; }

protected:
    intptr_t mHandle;
    bool mForWriting;
};
