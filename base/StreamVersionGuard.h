// One record being read: reads the record's int16 version, accepts 1 to the reader's maximum, and
// makes it the stream's version word until the guard ends (so nested records of different versions
// read in one pass). A refused version sets the stream's error word to 5.
#pragma once
#include "base/HostDependent.h"
#include "base/Stream.h"

class StreamVersionGuard {
public:
    StreamVersionGuard(Stream& stream, int16_t maximum);
    ~StreamVersionGuard();
    StreamVersionGuard(const StreamVersionGuard&) = delete;
    StreamVersionGuard& operator=(const StreamVersionGuard&) = delete;

    bool IsAccepted() const { return mAccepted; }
    int16_t GetVersion() const { return mStream.GetVersion(); }

    // For readers that tell the user: a refused version asks the object's host for alert 5 ("These
    // settings are not compatible..."); the host shows it only when it may. Answers the accepted flag.
    bool CheckAccepted(const HostDependent* object);

    static constexpr OSErr RefusedVersionError = 5;

private:
    Stream& mStream;
    int16_t mPrevious = 0;
    bool mAccepted = false;
};
