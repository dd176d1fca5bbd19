// Softens the edges of an image's alpha matte in place: a separable moving average over the alpha
// bytes only, with a horizontal and a vertical radius in 24.8 fixed point pixels. A fractional
// radius gives the two farthest taps a partial weight, so the result changes smoothly with it.
#pragma once
#include "port/MacTypes.h"

#include <cstdint>
#include <functional>

class PixWorld;
class WorkerPool;

// fieldRendering is accepted for the callers' sake; it does not change the result.
void FilterMatteEdge(PixWorld& world, int32_t radiusH, int32_t radiusV, bool fieldRendering);

// The same over part of the world only (pixel coordinates from 0, inside the world), the part's
// edges taken as the matte's edges. With a pool, rows and then columns are shared out on it when
// that pays, with the same result. `rowsDone`, when given, is called with each run of the part's
// rows [top, bottom) (from 0) as soon as they are final, on the thread that finished them, so that
// work on those rows alone follows while they are still at hand; the runs cover the part once.
// False, with nothing filtered and `rowsDone` never called, for a part outside the world or when
// the scratch cannot be had.
bool FilterMatteEdgePart(PixWorld& world, const Rect& part, int32_t radiusH, int32_t radiusV,
                         WorkerPool* pool = nullptr, const std::function<void(int, int)>* rowsDone = nullptr);
// How many whole pixels the filter can carry alpha from where there is some, along one direction;
// -1 when an empty window does not come out 0 (very wide windows), so alpha can appear anywhere.
int32_t MatteEdgeReach(int32_t radius);

// The same for the imaging core's polygon operations; a null matte is left alone.
void FilterMatteEdgeOf(PixWorld* matte, int radiusH, int radiusV, bool fieldRendering);
