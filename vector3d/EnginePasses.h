// The engine's passes. Each brings its stages up to date (only those whose inputs changed) and
// polls the abort flag; a pass cut short leaves its stage stale.
#pragma once
#include "vector3d/ProgressState.h"
#include "vector3d/VectorDevice.h"
#include "vector3d/VectorEngine.h"

#include <cstdint>

// The passes of the mask, as the renderer's options request them.
enum PassMask : uint32_t {
    kPassOutlines = 1,
    kPassHighlights = 2,
    kPassIntersections = 4,
    kPassFills = 8,
};

// Weighs the progress slots of the stages that will work for the mask.
void ResetProgressFor(const VectorEngine& engine, uint32_t mask, ProgressState& progress);

void RunFills(VectorEngine& engine, ProgressState& progress);
void RunOutlines(VectorEngine& engine, ProgressState& progress);
void RunHighlights(VectorEngine& engine, ProgressState& progress);
void RunIntersections(VectorEngine& engine, ProgressState& progress);

// Brings the requested passes up to date and draws them: the cells, then outlines, highlights and
// intersections over them.
bool DrawResults(VectorEngine& engine, VectorDevice& device, uint32_t mask, ProgressState& progress);
