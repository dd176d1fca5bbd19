/*
 * Smooths grain in the backing area of a picture in two passes. MattePass flags the pixels that
 * look like backing, and FilterPass replaces the colour of flagged pixels by an average whose size
 * depends on how many neighbours are flagged too. Prepare comes first. FilterPass looks up to two
 * rows beyond its band, so the flags of those rows must be finished before it starts.
 */
#include "tests/keying/reference/ReferenceGrainRemoval.h"

#include <algorithm>
#include <cstring>

namespace keying {
namespace grain {
namespace reference {

namespace {

// Channel values of a pixel by colour (red 0, green 1, blue 2).
inline int Channel(const uint8_t* p, int colour) { return p[2 - colour]; }

}  // namespace

void GrainRemoval::Prepare(const CntrlRecord& record)
{
    mRecord = record;
    GrainClampRecord(mRecord);
    const CntrlRecord& r = mRecord;
    // Dominant channel by backing type; the other two in the order the calibration names them.
    switch (r.backingType) {
    case 0: mDom = 0; mO1 = 1; mO2 = 2; break;
    case 1: mDom = 1; mO1 = 2; mO2 = 0; break;
    default: mDom = 2; mO1 = 1; mO2 = 0; break;
    }
    const int backing[3] = {r.backingRed, r.backingGreen, r.backingBlue};
    const float dref = float(backing[mDom]) - r.blackGloss - r.matteDensity * float(std::max(backing[mO1], backing[mO2]));
    // The divisor never falls below 10, so a weak backing colour cannot blow up the level. Backing
    // 50, 100, 200 with density 1 and no gloss gives 100 and a scale of 0.01.
    mScale = dref > 10 ? 1 / dref : 0.1f;
    mTolerance[0] = int(r.redOffset + r.masterOffset);
    mTolerance[1] = int(r.greenOffset + r.masterOffset);
    mTolerance[2] = int(r.blueOffset + r.masterOffset);
}

void GrainRemoval::MattePass(const GrainFrame& f, int32_t firstRow, int32_t rows) const
{
    const CntrlRecord& r = mRecord;
    const int backing[3] = {r.backingRed, r.backingGreen, r.backingBlue};
    for (int32_t y = firstRow; y < firstRow + rows; ++y) {
        const uint8_t* src = f.source + y * f.sourceStride;
        uint8_t* out = f.output + y * f.outputStride;
        uint8_t* matte = f.preview ? f.matteView + y * f.viewStride : nullptr;
        uint8_t* area = f.preview ? f.areaView + y * f.viewStride : nullptr;
        for (int32_t x = 0; x < f.width; ++x) {
            const uint8_t* p = src + 4 * x;
            const int dom = Channel(p, mDom);
            const int o = std::max(Channel(p, mO1), Channel(p, mO2));
            int d = int(float(dom) - r.blackGloss - r.matteDensity * float(o));
            if (d <= 0)
                d = 0;
            const float level = float(d) * mScale;
            bool inArea = true;
            for (int c = 0; c < 3; ++c) {
                // Only brightness above the expected backing counts against a pixel. With backing
                // 200, level 0.5 and tolerance 8, a value of 108 stays in the area and 109 leaves
                // it; darker values pass.
                const int residual = Channel(p, c) - (int(float(backing[c]) * level) + mTolerance[c]);
                if (residual > 0)
                    inArea = false;
            }
            // A pixel more saturated than the backing has a level above 1: 1.5 gives 382, which
            // would wrap when stored in a byte.
            int a = int(level * 255);
            if (a > 255)
                a = 255;
            // A dark pixel can pass the three tests by tolerance alone; a matte of 0 keeps it out
            // of the area.
            inArea = inArea && a != 0;
            if (f.preview) {
                uint8_t* pm = matte + 4 * x;
                pm[0] = pm[1] = pm[2] = pm[3] = uint8_t(a);
                uint8_t* pa = area + 4 * x;
                pa[0] = pa[1] = pa[2] = pa[3] = inArea ? 255 : 0;
            } else {
                // The flag travels in the output's fourth byte. FilterPass writes only the first
                // three, so it does not disturb flags that neighbouring pixels still need.
                out[4 * x + 3] = inArea ? 255 : 0;
            }
        }
    }
}

void GrainRemoval::FilterPass(const GrainFrame& f, int32_t firstRow, int32_t rows) const
{
    const int32_t w = f.width, h = f.height;
    const uint8_t* flags = f.FlagBase() + 3;
    const ptrdiff_t flagStride = f.FlagStride();
    for (int32_t y = firstRow; y < firstRow + rows; ++y) {
        // A missing neighbour row falls back to the centre's own row; rows are tested against
        // the frame's edges, so no band reads outside the frame however thin it is.
        const int u1 = y == 0 ? 0 : -1;
        const int d1 = y == h - 1 ? 0 : 1;
        const int u2 = y < 2 ? 0 : -2;
        const int d2 = y > h - 3 ? 0 : 2;
        // At row 1 the offsets are 0, -1, 0, 1, 2: the centre row is taken twice, and the tap
        // count stays the same at the edges.
        const int rowOffsets[5] = {u2, u1, 0, d1, d2};
        const uint8_t* src = f.source + y * f.sourceStride;
        const uint8_t* flagRow = flags + y * flagStride;
        uint8_t* out = f.output + y * f.outputStride;
        for (int32_t x = 0; x < w; ++x) {
            const int l1 = x == 0 ? 0 : -1;
            const int r1 = x == w - 1 ? 0 : 1;
            const int l2 = x < 2 ? 0 : -2;
            const int r2 = x > w - 3 ? 0 : 2;
            const int cols[5] = {l2, l1, 0, r1, r2};
            auto in = [&](int dx, int dy) { return flagRow[dy * flagStride + (x + dx) * 4] != 0; };
            const uint8_t* centre = src + 4 * x;
            uint8_t* po = out + 4 * x;
            // Indexes into rowOffsets and cols, not offsets; these starting values mean three taps
            // in the centre row.
            int firstRowTap = 2, lastRowTap = 2, firstCol = 1, lastCol = 3;
            if (!in(0, 0) || !in(l1, 0) || !in(r1, 0)) {
                po[0] = centre[0];
                po[1] = centre[1];
                po[2] = centre[2];
                continue;
            }
            // The window grows only as far as the flags allow: 3 or 5 taps in the row, then 3 by
            // 3, then 5 by 5. The tests rely on this order, each taking the earlier ones as
            // passed.
            if (!in(l2, 0) || !in(r2, 0)) {
                // 3 taps: left, centre, right.
            } else if (!in(l1, u1) || !in(0, u1) || !in(r1, u1) || !in(l1, d1) || !in(0, d1) || !in(r1, d1)) {
                firstCol = 0;
                lastCol = 4;
            } else {
                // The inner 3 by 3 and the centre row are already known to be flagged, so only the
                // outer ring is left to test.
                bool all = in(l2, u1) && in(r2, u1) && in(l2, d1) && in(r2, d1);
                for (int c = 0; c < 5 && all; ++c)
                    all = in(cols[c], u2) && in(cols[c], d2);
                firstRowTap = all ? 0 : 1;
                lastRowTap = all ? 4 : 3;
                firstCol = all ? 0 : 1;
                lastCol = all ? 4 : 3;
            }
            // Blue and red summed in the two halves of one word, green in another: at most 25
            // taps of 255 fit in 16 bits.
            uint32_t blueRed = 0, green = 0;
            int count = 0;
            for (int ry = firstRowTap; ry <= lastRowTap; ++ry) {
                // Taps come from the source, not the output, so pixels already filtered do not
                // feed into later ones.
                const uint8_t* row = centre + rowOffsets[ry] * f.sourceStride;
                for (int cx = firstCol; cx <= lastCol; ++cx) {
                    uint32_t pixel;
                    std::memcpy(&pixel, row + cols[cx] * 4, 4);
                    // The largest sum is 25 * 255 = 6375, so blue in the low half cannot carry
                    // into red.
                    blueRed += pixel & 0x00FF00FFu;
                    green += (pixel >> 8) & 0xFFu;
                    ++count;
                }
            }
            // The division drops the fraction: a sum of 1003 over 25 taps gives 40. At least three
            // taps have been counted by here, so count is not zero.
            po[0] = uint8_t(int(blueRed & 0xFFFFu) / count);
            po[1] = uint8_t(int(green) / count);
            po[2] = uint8_t(int(blueRed >> 16) / count);
        }
    }
}

}  // namespace reference
}  // namespace grain
}  // namespace keying
