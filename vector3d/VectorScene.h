// A frame's scene: its objects, their totals and bounding box, and the style of intersection lines.
#pragma once
#include "vector3d/ColourWord.h"
#include "vector3d/SceneObject.h"

#include <cstdint>

struct ObjectNode {
    SceneObject* object;
    ObjectNode* next;
};

class VectorScene {
public:
    VectorScene() {}
    ~VectorScene();

    VectorScene(const VectorScene&) = delete;
    VectorScene& operator=(const VectorScene&) = delete;

    // Takes ownership; the object goes to the head of the chain, so the chain runs from the last
    // added object to the first.
    void AddObject(SceneObject* object);
    int32_t ObjectCount() const;

    float strokeWidth = -2.0f;
    RgbColor strokeColour = RgbColor{0, 0, 0};
    ObjectNode* objects = nullptr;
    int32_t vertexTotal = 0;
    int32_t faceTotal = 0;
    int32_t edgeTotal = 0;
    // Meaningful once an object with vertices was added.
    Vec3 boundsMin = Vec3{0, 0, 0};
    Vec3 boundsMax = Vec3{0, 0, 0};
    bool boundsEmpty = true;
};
