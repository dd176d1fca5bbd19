// The working arrays of an object's transform, kept with the object from frame to frame. Taken
// from the heap afresh each frame they were most of the transform's time: the heap gives the
// pages at its end back to the system when they are freed, and every frame faulted them in again.
#pragma once
#include "vector3d/MeshRecords.h"
#include "vector3d/VectorMath.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

// A face being clipped and the model face it came from.
struct ClipFace {
    MeshFace face;
    int32_t source;
};

struct TransformScratch {
    std::vector<Vec3> points;
    std::vector<ClipFace> clip;
    // The split points of one clipping plane, by the pair of corners they lie between.
    std::unordered_map<uint64_t, int32_t> splits;
    std::vector<int32_t> sources;
    std::vector<MeshEdge> edges;
    std::vector<int32_t> firstFrom;
    std::vector<int32_t> nextFrom;
    std::vector<uint8_t> used;
};
