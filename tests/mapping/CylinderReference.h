// A slow, plain copy of the cylinder's per-pixel stages as first written: the mesh rows with their
// light entries, the resample of the mesh into destination rows, and a whole face built from them.
// The fast stages must give the same bytes.
#pragma once
#include "mapping/RenderCylinderFace.h"

#include <cstdint>

class CylinderSupport;
class PixWorld;
class SampledPixWorld;

namespace cylinder_reference {

// Every mesh row (and its light entries) of a support whose projection, shading and (when tilted)
// outline rows are set up.
void MapAllRows(CylinderSupport& support);

// Every destination row from the support's mesh, on the calling thread.
void ResampleAllRows(CylinderSupport& support, PixWorld* destination, SampledPixWorld* sampler);

// arcsin(x / radius) of the support's radius, through the engine's fixed-point division.
int32_t ArcSinOfX(const CylinderSupport& support, int32_t x256);

// A whole face from the settings the render core made of its arguments.
bool RenderFace(const CylinderFaceSettings& settings);

}  // namespace cylinder_reference
