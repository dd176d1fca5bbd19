#include "hosts/EngineServices.h"

#include "engine/EffectContext.h"
#include "engine/FileBasedMedia.h"
#include "filters/AspectResample.h"
#include "filters/framework/FilterCatalogueTable.h"
#include "filters/pixel/ClampWorldToVideoLevels.h"
#include "imaging/FilterMatteEdge.h"
#include "shapes/PolygonServicesInstall.h"
#include "shapes/ShapeFactory.h"

namespace {

bool ResampleAspect(Host* host, PixWorld* source, PixWorld* destination)
{
    AspectResample resample(host, source, destination);
    if (!resample.ok)
        return false;
    resample.Run();
    return true;
}

}  // namespace

void InstallEngineServices()
{
    InstallShapeFactory();
    InstallPolygonServices(FilterMatteEdgeOf);
    FileBasedMedia::SetAspectResampler(ResampleAspect);
    // A catalogue already in use (a test's own) stays.
    if (FilterCatalogue::Current() == nullptr)
        InstallFilterCatalogue();
    EffectContext::SetVideoLevelClamp(ClampWorldToVideoLevels);
}
