// The mesh resampler's row as it stood before its kernel was reworked for speed, kept as the slow
// copy the product's rows are compared with byte for byte.
#pragma once
#include "imaging/SamplerScratch.h"

#include <cstdint>

namespace mesh_reference {

// Pixels [first, end) of one destination row, as ResampleMesh and ResampleMeshClipped draw them;
// the scratch is set up by InitMeshResampler.
void ReferenceResampleRow(SamplerScratch* scratch, const MappedPoint* upper, const MappedPoint* lower, uint32_t* out,
                          int32_t first, int32_t end);

}  // namespace mesh_reference
