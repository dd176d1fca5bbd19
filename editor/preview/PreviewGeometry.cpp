/*
 * Works out checkerboard, safe-frame and grid positions from plain numbers, with no state kept
 * between calls.
 */
#include "editor/preview/PreviewGeometry.h"
#include <cmath>

namespace PreviewGeometry {

int CheckerShift(int16_t reduction, int32_t scaleCommand)
{
    const int base = reduction == 1 ? 5 : reduction == 2 ? 4 : 3;
    int adjustment = 0;
    // Command 4003 leaves the base alone: reduction 1 gives shift 5, or 32-pixel squares. 4000
    // gives 8, and 4008 gives 0.
    if (scaleCommand >= 4000 && scaleCommand <= 4008)
        adjustment = 4003 - scaleCommand;
    const int shift = base + adjustment;
    return shift < 0 ? 0 : shift;
}

SafeMarks SafeMarksFor(int16_t w, int16_t h)
{
    SafeMarks m;
    // Integer division truncates: 640 by 480 gives (640 - 508) / 2 = 66 across and 48 down, with
    // action insets of 33 and 24.
    m.titleInsetH = static_cast<int16_t>((w - h * 106 / 100) / 2);
    m.titleInsetV = static_cast<int16_t>(h / 10);
    m.actionInsetH = static_cast<int16_t>(m.titleInsetH / 2);
    m.actionInsetV = static_cast<int16_t>(m.titleInsetV / 2);
    m.tick = static_cast<int16_t>(h / 6);
    return m;
}

std::vector<int16_t> GridLines(int16_t start, int16_t extent, int16_t count)
{
    std::vector<int16_t> lines;
    if (count <= 0 || extent <= 0)
        return lines;
    // Start 0, extent 100 and count 4 give 25, 50 and 75.
    const float step = static_cast<float>(extent) / static_cast<float>(count);
    const float end = static_cast<float>(start + extent);
    // The first step is taken before the first line, so the start edge is never drawn.
    for (float at = static_cast<float>(start) + step; at < end; at += step)
        lines.push_back(static_cast<int16_t>(std::lround(at)));
    return lines;
}

}  // namespace PreviewGeometry
