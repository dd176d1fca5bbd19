/*
 * Gives the seam one constant table: the TIFF handlers' install and release, and the QuickTime
 * release.
 */
#include "media/ReaderLayer.h"
#include "base/ReaderLayerSeam.h"
#include "media/QuickTimeBinding.h"
#include "media/TiffFile.h"

namespace {

void Install()
{
    InstallTiffHandlers();
}

const ReaderLayerServices kReaderLayer = {Install, ReleaseTiffHandlers, ReleaseQuickTime};

}  // namespace

void InstallReaderLayer()
{
    SetReaderLayerServices(&kReaderLayer);
}
