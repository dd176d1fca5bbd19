// Removes the faces of a scene whose corners (nearly) coincide, folding the removed corner into
// its partner in the faces that remain.
#pragma once
#include "vector3d/VectorScene.h"

// Corners closer than this (squared: 1e-12) coincide.
const float kCoincidentCornerDistance = 1e-6f;

void RemoveDegenerateFaces(VectorScene& scene);
