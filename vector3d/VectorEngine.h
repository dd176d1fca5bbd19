// The engine: one frame's work and every intermediate result, kept between frames with a stamp
// per stage so that only what an input changed is built again.
#pragma once
#include "vector3d/EngineView.h"
#include "vector3d/FaceBitSet.h"
#include "vector3d/IntersectionLines.h"
#include "vector3d/PassCrew.h"
#include "vector3d/PlanarMap.h"
#include "vector3d/PolygonList.h"
#include "vector3d/SpaceTree.h"
#include "vector3d/StageStamps.h"
#include "vector3d/Stroke.h"
#include "vector3d/VectorScene.h"

class VectorEngine {
public:
    // Identity view, empty lists, a fresh map frame, every stamp 0, the polygon list sealed.
    VectorEngine();
    ~VectorEngine();

    VectorEngine(const VectorEngine&) = delete;
    VectorEngine& operator=(const VectorEngine&) = delete;

    // Takes ownership and deletes the previous scene; marks the scene installed.
    void InstallScene(VectorScene* newScene);
    // Installs the scene, removes its degenerate faces and resets the view to its defaults.
    void SetScene(VectorScene* newScene);
    // A view that differs from the current one makes the objects be transformed again.
    void SetView(const EngineView& newView);

    // The order in which the map's cells are drawn; the cells never overlap, so either serves.
    uint8_t outsideFirst = 0;
    EngineView view;
    VectorScene* scene = nullptr;
    PolygonList polygons;
    Vec2 screenMin = Vec2{1e10f, 1e10f};
    Vec2 screenMax = Vec2{-1e10f, -1e10f};
    SpaceTree* tree = nullptr;
    StrokeList outlines;
    StrokeList highlights;
    FaceBitSet visibleFaces;
    StrokeList intersections;
    IntersectionSegmentList intersectionSegments;
    PlanarMap map;
    StageStamps stamps;
    // Helpers for the heaviest stages, or none; not owned.
    PassCrew* crew = nullptr;
};
