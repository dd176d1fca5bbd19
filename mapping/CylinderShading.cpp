// Lighting of the cylinder: which switches are on, the per-point table the geometry fills, the
// shading model it evaluates and the descriptor the resample applies to each row.
#include "mapping/CylinderSupport.h"

#include "base/Host.h"
#include "effects/shared/FixedPoint.h"
#include "imaging/RecycledBlocks.h"
#include "port/TryAllocate.h"
#include "shapes/ShadingModel.h"

#include <algorithm>
#include <new>

namespace {

int32_t Level(float percent)
{
    return int16_t(SaturatingTrunc(double(percent) * 2.565));
}

}  // namespace

void CylinderSupport::SetUpShading()
{
    if (ambient == 100.0f && diffuse == 0.0f && specular == 0.0f)
        return;
    shadingOn = true;
    perPointShading = !(diffuse == 0.0f && specular == 0.0f);
    if (perPointShading) {
        // A recycled block: the last render's pages are already mapped in.
        shadeRows = TakeRecycledArray<LightCell>(int64_t(meshRows), int64_t(columns));
        if (!shadeRows) {
            GetHost()->ShowOutOfMemoryAlert();
            ok = false;
            return;
        }
        shadeCount = size_t(meshRows) * size_t(columns);
        // The geometry jobs clear their own rows' entries, on every thread at once.
        shadeTable = shadeRows;
    }
    shadingModel = TryAllocationAllowed() ? new (std::nothrow) ShadingModel : nullptr;
    if (!shadingModel) {
        GetHost()->ShowOutOfMemoryAlert();
        ok = false;
        return;
    }
    const Point centre = {int16_t(centreRow), int16_t(centreColumn)};
    shadingModel->InitForCylinder(ambient, diffuse, specular, lightColour, lightX, lightY, lightZ, shininess,
                                  specularMode, centre, fieldMode ? 1 : 0, eyeDistance, insideView ? 1 : 0, radius,
                                  vOffset, 0, cosTilt, sinTilt);

    rowShading = TryNew<RowShading>();
    if (!rowShading) {
        GetHost()->ShowOutOfMemoryAlert();
        ok = false;
        return;
    }
    // Seen from inside, only the ambient level lights the wall.
    const int32_t diffuseLevel = insideView ? 0 : Level(diffuse);
    const int32_t specularLevel = insideView ? 0 : Level(specular);
    rowShading->Set(Level(ambient), diffuseLevel > 0, specularLevel > 0, lightColour, specularMode == 1);
}
