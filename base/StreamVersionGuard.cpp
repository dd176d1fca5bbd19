/*
 * Lends a record's version to the stream and gives the enclosing record's version back on
 * destruction, so guards on one stream must end in reverse order.
 */
#include "base/StreamVersionGuard.h"

StreamVersionGuard::StreamVersionGuard(Stream& stream, int16_t maximum) : mStream(stream)
{
    int16_t version = 0;  // a record cut before its version counts as version 0: refused
    stream.ReadInt16(version);
    mAccepted = version >= 1 && version <= maximum;
    // Replaces the read's own error when the version was cut off.
    if (!mAccepted)
        stream.SetError(RefusedVersionError);
    mPrevious = stream.GetVersion();
    stream.SetVersion(version);
}

StreamVersionGuard::~StreamVersionGuard()
{
    mStream.SetVersion(mPrevious);
}

bool StreamVersionGuard::CheckAccepted(const HostDependent* object)
{
    if (!mAccepted && object != nullptr)
        ShowHostAlert(object->GetHost(), 5);
    return mAccepted;
}
