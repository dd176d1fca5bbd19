// Per frame: rotates an object into the view, clips its faces to the viewing volume, projects the
// surviving points and classifies its view edges as outline candidates or highlights.
#pragma once
#include "vector3d/EngineView.h"
#include "vector3d/MeshRecords.h"
#include "vector3d/SceneObject.h"
#include "vector3d/TransformScratch.h"
#include "vector3d/VectorMath.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

// Replaces the object's per-frame members. On failure the object is left with no per-frame data.
void TransformObject(SceneObject& object, const EngineView& view);

// Clips all faces against the plane a*x + b*y + c*z < d (the normal is normalised, d is not),
// appending shared split points to points.
void ClipToPlane(std::vector<ClipFace>& faces, std::vector<Vec3>& points, float a, float b, float c, float d);
// The same with a table of split points kept by the caller; it is emptied first.
void ClipWith(std::vector<ClipFace>& faces, std::vector<Vec3>& points, std::unordered_map<uint64_t, int32_t>& splits,
              float a, float b, float c, float d);

// A view face that takes part in edges and polygons without the back-face style: nz below -0.001,
// or a face of zero area (normal 0).
bool FacesViewerForEdges(const MeshFace& face);
