#include "base/ReaderLayerSeam.h"

namespace {
int32_t gTiffRegistrations = 0;
}  // namespace

void InstallTiffHandlers()
{
    ++gTiffRegistrations;
}

void ReleaseTiffHandlers()
{
    if (gTiffRegistrations > 0)
        --gTiffRegistrations;
}

void ReleaseMovieLayer()
{
}

int32_t TiffHandlerRegistrations()
{
    return gTiffRegistrations;
}
