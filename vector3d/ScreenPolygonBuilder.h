// Gathers every visible view face of every object into the polygon list, nearest first.
#pragma once
#include "vector3d/FaceBitSet.h"
#include "vector3d/PassCrew.h"
#include "vector3d/PolygonList.h"
#include "vector3d/ProgressState.h"
#include "vector3d/VectorScene.h"

// Sets one bit per view face that became a polygon (objects in chain order) and reports the
// screen bounds; progress slot 1. Returns false when aborted (the polygons so far stay). With a crew
// the objects may be shared out among its shares: each object's polygons have their places counted
// beforehand and depend on that object alone.
bool BuildScreenPolygons(const VectorScene& scene, PolygonList& list, FaceBitSet& visibleFaces,
                         ProgressState& progress, Vec2* screenMin, Vec2* screenMax, PassCrew* crew = nullptr);
