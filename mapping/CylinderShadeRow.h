// The white light's two formulas of the row shading, eight pixels at a time, for the cylinder's
// resample: the same pixels as RowShading::ApplyShadingToRow gives, which takes every group with a
// term outside the lanes' range and the last pixels of the row.
#pragma once
#include "effects/lights/RowShading.h"

#include <cstdint>

// Whether the eight-lane form takes this shading's formula: white diffuse, with or without the
// highlight.
inline bool ShadesWhiteInEights(const RowShading& shading)
{
    return shading.mode == RowShading::kWhiteDiffuse || shading.mode == RowShading::kWhiteHighlight;
}

// Pixels start .. end - 1 of the row lit from lights[start .. end - 1], for a shading that
// ShadesWhiteInEights takes. Built with AVX2 enabled: only once MeshResampleLanes has said 8.
void ShadeWhiteRowAvx2(const RowShading& shading, uint32_t* row, const LightCell* lights, int32_t start,
                       int32_t end);
