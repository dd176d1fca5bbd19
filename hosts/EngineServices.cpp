/*
 * Runs every registration from one entry point: rows for filter creators first, then factories,
 * callbacks and the installers of other libraries. The aspect resampler is a local adapter that
 * turns an object which must be built, checked and run into the plain function the media code
 * stores. Nothing here reports failure to the caller.
 */
#include "hosts/EngineServices.h"

#include "aehost/AEPluginHostInstall.h"
#include "editor/document/ParamTree.h"
#include "effects/distortion/DistortionFilterCatalogue.h"
#include "engine/EffectContext.h"
#include "engine/FileBasedMedia.h"
#include "filters/AspectResample.h"
#include "filters/framework/FilterCatalogueTable.h"
#include "filters/pixel/ClampWorldToVideoLevels.h"
#include "imaging/FilterMatteEdge.h"
#include "media/ReaderLayer.h"
#include "mapping/MappingShapeFactory.h"
#include "particles/ParticleFilterCatalogue.h"
#include "shapes/PolygonServicesInstall.h"

namespace {

bool ResampleAspect(Host* host, PixWorld* source, PixWorld* destination)
{
    AspectResample resample(host, source, destination);
    // The constructor's result has to be checked before Run; on false the resample has not been
    // run.
    if (!resample.ok)
        return false;
    resample.Run();
    return true;
}

}  // namespace

void InstallFilterRows()
{
    typedef const FilterCatalogueEntry* (*EntryTable)(int32_t* count);
    // Both tables share one signature, returning the rows and writing their number to count, so
    // one loop serves them.
    for (EntryTable table : {DistortionFilterEntries, ParticleFilterEntries}) {
        int32_t count = 0;
        const FilterCatalogueEntry* rows = table(&count);
        for (int32_t i = 0; i < count; ++i)
            SetFilterRowCreator(rows[i].number, rows[i].create);
    }
}

void InstallEngineServices()
{
    InstallFilterRows();
    InstallMappingShapeFactory();
    InstallPolygonServices(FilterMatteEdgeOf);
    FileBasedMedia::SetAspectResampler(ResampleAspect);
    // A catalogue already in use (a test's own) stays.
    if (FilterCatalogue::Current() == nullptr)
        InstallFilterCatalogue();
    EffectContext::SetVideoLevelClamp(ClampWorldToVideoLevels);
    InstallAEPluginHost();
    InstallReaderLayer();
    InstallParamTreeLinks();
}
