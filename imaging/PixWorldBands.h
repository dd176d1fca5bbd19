// Whole-image fills and copies cut into bands of rows on the host's worker pool, when the pool
// pays for them (a static WorkCost per kind weighs it): a shape frame clears and refills several
// frame-sized images, which would otherwise all be done on the render thread. Each row gets the
// same stores as the plain PixWorld call, so the bytes are the same in any cut.
#pragma once
#include "imaging/PixWorld.h"

#include <cstdint>
#include <functional>

class Host;
class WorkCost;

// band(from, to) over rows [0, rows) of `columns` pixels each: in bands of at least a few rows on
// the host's pool when `cost` says the pool pays, or when the pool has three shares or more and a
// thread of it is awake; else band(0, rows) here. A row must get the same bytes in any cut.
void RunRowsInBands(Host* host, WorkCost& cost, int rows, int columns, const std::function<void(int, int)>& band);

// PixWorld::FillRect.
void FillRectInBands(Host* host, PixWorld& world, const Rect& rect, uint32_t value);
// PixWorld::SetAlpha.
void SetAlphaInBands(Host* host, PixWorld& world, uint8_t alpha);
// PixWorld::CopyFrom. Images sharing memory are copied in the plain call's row order.
void CopyInBands(Host* host, PixWorld& destination, const PixWorld& source);

// Test seam: bands of this many rows, however few, wherever there is a pool (0: the usual cut).
void SetPixWorldBandRowsForTest(int rows);
