// Snaps nearly flat stretches of alpha to 0 or 255.
#pragma once
#include "imaging/PixWorld.h"
#include "port/MacTypes.h"
#include <cstdint>

class Host;

// For each row of rect (pixel coordinates from 0, right and bottom exclusive) and each column
// but the rectangle's last, left to right in place: when the alpha differs by less than
// `tolerance` from the alphas `spread` columns to either side (clipped to the image), it becomes
// 0 at or below `low` and 255 at or above `high`. Polls the host's abort check once per row.
void AlphaCleanUpRows(PixWorld& world, Host* host, int32_t spread, uint8_t tolerance, uint8_t low,
                      uint8_t high, const Rect& rect);
