/*
 * Counts host calls in progress and forwards their start and end to the installed reader
 * operations, skipping any that are null.
 */
#include "base/ReaderLayerSeam.h"

namespace {
int32_t gTiffRegistrations = 0;
const ReaderLayerServices* gServices = nullptr;
}  // namespace

void SetReaderLayerServices(const ReaderLayerServices* services)
{
    gServices = services;
}

void BeginReaderLayerCall()
{
    ++gTiffRegistrations;
    if (gServices != nullptr && gServices->installTiffHandlers != nullptr)
        gServices->installTiffHandlers();
}

void EndReaderLayerCall()
{
    // An end without a begin leaves the count at 0, but the release operations below still run.
    if (gTiffRegistrations > 0)
        --gTiffRegistrations;
    if (gServices == nullptr)
        return;
    if (gServices->releaseQuickTime != nullptr)
        gServices->releaseQuickTime();
    if (gServices->releaseTiffHandlers != nullptr)
        gServices->releaseTiffHandlers();
}

int32_t TiffHandlerRegistrations()
{
    return gTiffRegistrations;
}
