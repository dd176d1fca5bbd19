/*
 * Paints a whole frame from its width and height alone, so equal sizes give equal pictures. Each
 * painter walks the rows, works out a colour per column and stores one opaque pixel word.
 */
#include "testhosts/premiere/TestPatterns.h"

#include "testhosts/premiere/StandInFrame.h"

namespace {

const uint8_t kBar = 191;  // 75 %
const uint32_t kBars[7] = {
    OpaquePixel(kBar, kBar, kBar), OpaquePixel(kBar, kBar, 0), OpaquePixel(0, kBar, kBar),
    OpaquePixel(0, kBar, 0),       OpaquePixel(kBar, 0, kBar), OpaquePixel(kBar, 0, 0),
    OpaquePixel(0, 0, kBar)};

// Integer division of the frame into n equal parts: the part that column x falls into.
int32_t PartOf(int32_t x, int32_t width, int32_t n)
{
    // The product is taken in 64 bits so that it cannot overflow. With x = 719, width = 720 and n
    // = 7 it gives 5033 / 720 = 6, the last part.
    return int32_t(int64_t(x) * n / width);
}

}  // namespace

void PaintColourBars(StandInFrame& frame)
{
    const int32_t w = frame.Width(), h = frame.Height();
    const int32_t barsEnd = h * 2 / 3;
    const int32_t stripEnd = h * 3 / 4;
    for (int32_t y = 0; y < h; ++y) {
        uint32_t* row = frame.Row(y);
        for (int32_t x = 0; x < w; ++x) {
            const int32_t bar = PartOf(x, w, 7);
            if (y < barsEnd) {
                row[x] = kBars[bar];
            } else if (y < stripEnd) {
                // Bar 0 shows entry 6 and bar 2 entry 4; odd bars are black.
                row[x] = (bar % 2 == 0) ? kBars[6 - bar] : OpaquePixel(0, 0, 0);
            } else {
                // A frame one pixel wide would divide by zero; otherwise the last column reaches
                // exactly 255.
                const uint8_t v = uint8_t(w > 1 ? int64_t(x) * 255 / (w - 1) : 0);
                row[x] = OpaquePixel(v, v, v);
            }
        }
    }
}

void PaintGradient(StandInFrame& frame)
{
    const int32_t w = frame.Width(), h = frame.Height();
    for (int32_t y = 0; y < h; ++y) {
        uint32_t* row = frame.Row(y);
        const uint8_t b = uint8_t(h > 1 ? int64_t(y) * 255 / (h - 1) : 0);
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t r = uint8_t(w > 1 ? int64_t(x) * 255 / (w - 1) : 0);
            row[x] = OpaquePixel(r, uint8_t((r + b) / 2), b);
        }
    }
}
