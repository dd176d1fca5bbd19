// The arithmetic of the picture preview that does not need a window: the checkerboard square size
// and where the title-safe and grid marks fall.
#pragma once
#include <cstdint>
#include <vector>

namespace PreviewGeometry {

// The checkerboard's square shift for a resolution reduction (1, 2, 4) and a display scale command
// (4000 = 1:16 … 4008 = 16:1): squares keep one size on screen until the shift reaches 0.
int CheckerShift(int16_t reduction, int32_t scaleCommand);

// Grey (true) or white square at column x, row y of the image.
inline bool CheckerIsGrey(int32_t x, int32_t y, int shift) { return (((x >> shift) + (y >> shift)) & 1) != 0; }

struct SafeMarks {
    int16_t titleInsetH, titleInsetV;    // title-safe frame
    int16_t actionInsetH, actionInsetV;  // action-safe frame
    int16_t tick;                        // tick and centre-cross length
};
// For a rectangle of width w and height h, in the 16-bit arithmetic of the drawing.
SafeMarks SafeMarksFor(int16_t w, int16_t h);

// The inner grid lines from start over extent split into count parts; the outer edges are not
// among them.
std::vector<int16_t> GridLines(int16_t start, int16_t extent, int16_t count);

}  // namespace PreviewGeometry
