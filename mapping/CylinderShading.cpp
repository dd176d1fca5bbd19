// Lighting of the cylinder: which switches are on, the per-point table the geometry fills, the
// shading model it evaluates and the descriptor the resample applies to each row.
#include "mapping/CylinderSupport.h"

#include "base/Host.h"
#include "effects/EffectAllocation.h"
#include "shapes/ShadingModel.h"

#include <new>

namespace {

int32_t Level(float percent)
{
    return int16_t(int32_t(double(percent) * 2.565));
}

}  // namespace

void CylinderSupport::SetUpShading()
{
    if (ambient == 100.0f && diffuse == 0.0f && specular == 0.0f)
        return;
    shadingOn = true;
    perPointShading = !(diffuse == 0.0f && specular == 0.0f);
    if (perPointShading) {
        shadeRows = NewEffectArray<CylinderShade>(int64_t(meshRows), int64_t(columns));
        if (!shadeRows) {
            GetHost()->ShowOutOfMemoryAlert();
            ok = false;
            return;
        }
        // Entries no row reaches hold no light rather than heap contents.
        for (int64_t i = 0, n = int64_t(meshRows) * columns; i < n; ++i)
            shadeRows[i] = {0, 0};
        shadeTable = shadeRows;
    }
    shadingModel = TryAllocationAllowed() ? new (std::nothrow) ShadingModel : nullptr;
    if (!shadingModel) {
        ok = false;
        return;
    }
    const Point centre = {int16_t(centreRow), int16_t(centreColumn)};
    shadingModel->InitForCylinder(ambient, diffuse, specular, lightColour, lightX, lightY, lightZ, shininess,
                                  specularMode, centre, fieldMode ? 1 : 0, eyeDistance, insideView ? 1 : 0, radius,
                                  vOffset, 0, cosTilt, sinTilt);

    rowShading = TryAllocationAllowed() ? new (std::nothrow) CylinderRowShading : nullptr;
    if (!rowShading) {
        ok = false;
        return;
    }
    CylinderRowShading& rs = *rowShading;
    rs.ambientLevel = Level(ambient);
    const int32_t diffuseLevel = insideView ? 0 : Level(diffuse);
    const int32_t specularLevel = insideView ? 0 : Level(specular);
    rs.subtractSpecular = specularMode == 1 ? 1 : 0;
    rs.diffuseOn = diffuseLevel > 0 ? 1 : 0;
    rs.specularOn = specularLevel > 0 ? 1 : 0;
    rs.lightColour = lightColour;
    const bool white = (lightColour & 0x00FFFFFFu) == 0x00FFFFFFu;
    rs.colouredLight = ((rs.diffuseOn || rs.specularOn) && !white) ? 1 : 0;
    rs.ambientLevel256 = rs.ambientLevel << 8;
    if (!rs.specularOn) {
        if (!rs.diffuseOn)
            rs.kind = 0;
        else if (!rs.colouredLight)
            rs.kind = 1;
        else
            rs.kind = rs.ambientLevel == 0 ? 2 : 3;
    } else if (rs.subtractSpecular || (rs.colouredLight && rs.diffuseOn)) {
        rs.kind = 6;
    } else if (rs.colouredLight) {
        rs.kind = 4;
    } else {
        rs.kind = 5;
    }
}

void CylinderRowShading::ApplyToRow(uint32_t* pixels, const CylinderShade* entries, int32_t start, int32_t end) const
{
    const int32_t a = ambientLevel, big = ambientLevel256;
    for (int32_t x = start; x < end; ++x) {
        const uint32_t px = pixels[x];
        const int32_t d = entries ? entries[x].diffuse : 0;
        const int32_t s = entries ? entries[x].specular : 0;
        uint32_t out = px & 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const int64_t p = (px >> shift) & 255;
            const int64_t l = (lightColour >> shift) & 255;
            int64_t v;
            switch (kind) {
            case 0: v = (p * a) >> 8; break;
            case 1: v = (p * (a + d)) >> 8; break;
            case 2: v = (l * p * d) >> 16; break;
            case 3: v = ((l * d + big) * p) >> 16; break;
            case 4: v = (l * s * 256 + p * big) >> 16; break;
            case 5: v = (p * (a + d) + int64_t(s) * 256) >> 8; break;
            default: {
                const int64_t t = (l * d + big) * p;
                const int64_t u = l * s * 256;
                int64_t w;
                if (subtractSpecular) {
                    w = t - u;
                    if (w < 1)
                        w = -w;
                } else {
                    w = t + u;
                }
                v = w >> 16;
            }
            }
            if (v > 254)
                v = 255;
            if (v < 0)
                v = 0;
            out |= uint32_t(v) << shift;
        }
        pixels[x] = out;
    }
}
