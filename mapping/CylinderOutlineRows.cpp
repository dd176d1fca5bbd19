// The curved outline of a tilted cylinder: the mesh rows it can reach, its silhouette span on each,
// and the merge that keeps a destination row only when the mesh rows on both sides are inside.
#include "mapping/CylinderSupport.h"

#include "effects/shared/FixedPoint.h"

#include <algorithm>
#include <cmath>

namespace {

// Mesh rows lie two frame rows apart in field mode, so frame row 101 becomes mesh row 50.
int32_t RowOf(float frameRows, bool fieldMode)
{
    return SaturatingTrunc(fieldMode ? frameRows * 0.5f : frameRows);
}

}  // namespace

void CylinderSupport::RaiseFirstRow(float h, int32_t* firstRow) const
{
    const int32_t margin = rotation != 0.0f ? 5 : 2;
    const int32_t r = RowOf(0.99f + centreRowF - h, fieldMode) - margin;
    *firstRow = std::max(*firstRow, r);
}

void CylinderSupport::LowerLastRow(float h, int32_t* lastRow) const
{
    const int32_t margin = rotation != 0.0f ? 5 : 2;
    const int32_t r = RowOf(centreRowF + h, fieldMode) + margin;
    *lastRow = std::min(*lastRow, r);
}

// Projects the rims of both end caps. A rim point at height y and depth g from the eye lands at y
// * d / g, which means something only for g > 0, so a cap with a rim point level with or behind
// the eye sets no limit.
void CylinderSupport::ClipRowsToCaps(int32_t* firstRow, int32_t* lastRow) const
{
    const float h = cropHeight * 0.5f * vScaleRows;
    const float o = vOffsetRows;
    const float a1 = h - o, a2 = h + o;
    const float c = cosTilt, s = sinTilt, r = radius, d = eyeDistance;
    const float e = eyeExcess;
    if (e > 0.0f) {
        const float d1 = d + a1 * s + r * c, d2 = d + a1 * s - r * c;
        const float d3 = d - a2 * s + r * c, d4 = d - a2 * s - r * c;
        const bool pair12 = d1 > 0.0f && d2 > 0.0f;
        const bool pair34 = d3 > 0.0f && d4 > 0.0f;
        const float v1 = pair12 ? (a1 * c - r * s) * d / d1 : 0.0f;
        const float v2 = pair12 ? (a1 * c + r * s) * d / d2 : 0.0f;
        const float v3 = pair34 ? (a2 * c + r * s) * d / d3 : 0.0f;
        const float v4 = pair34 ? (a2 * c - r * s) * d / d4 : 0.0f;
        // With a negative cosine cap a2 is the upper one and the projected heights change sign,
        // hence the swapped pairs and the negated minimum.
        if (c >= 0.0f) {
            if (pair12)
                RaiseFirstRow(std::max(v1, v2), firstRow);
            if (pair34)
                LowerLastRow(std::max(v3, v4), lastRow);
        } else {
            if (pair34)
                RaiseFirstRow(-std::min(v3, v4), firstRow);
            if (pair12)
                LowerLastRow(-std::min(v1, v2), lastRow);
        }
        return;
    }
    const float as = std::fabs(s);
    // From within the surface both limits come from the one cap that leans towards the eye. At s
    // == 0 the else branch finds d no greater than r, so fMinus is not positive and the range
    // stays as it was.
    if (s > 0.0f) {
        const float gPlus = d - a2 * as + r * c, gMinus = d - a2 * as - r * c;
        if (gPlus > 0.0f && gMinus > 0.0f) {
            LowerLastRow((a2 * c + r * as) * d / gPlus, lastRow);
            RaiseFirstRow((r * as - a2 * c) * d / gMinus, firstRow);
        }
    } else {
        const float fPlus = d - a1 * as + r * c, fMinus = d - a1 * as - r * c;
        if (fPlus > 0.0f && fMinus > 0.0f) {
            RaiseFirstRow((a1 * c + r * as) * d / fPlus, firstRow);
            LowerLastRow((r * as - a1 * c) * d / fMinus, lastRow);
        }
    }
}

void CylinderSupport::ComputeOutlineRows()
{
    CoordinateMap& m = *mesh;
    CylinderRowTables& t = *rowTables;
    const int32_t rows = m.rows;
    const float e = eyeExcess;
    int32_t firstRow = 0, lastRow = rows;
    if (e <= 0.0f) {
        if (insideView)
            ClipRowsToCaps(&firstRow, &lastRow);
    } else {
        // The axis vanishes this many frame rows above the centre. The two sides of the silhouette
        // meet there, so no row beyond it can hold the surface.
        const float top = eyeDistance * cosTilt / sinTilt;
        if (top > 0.0f) {
            firstRow = RowOf(0.99f + centreRowF - top, fieldMode);
        } else {
            lastRow = RowOf(centreRowF - top, fieldMode);
        }
        ClipRowsToCaps(&firstRow, &lastRow);
    }

    for (int32_t y = 0; y < rows; ++y) {
        // The other tables are not written for such a row, so a reader must test rowActive or
        // inRange first.
        if (y < firstRow || y > lastRow) {
            m.rowActive[y] = 0;
            t.inRange[y] = 0;
            continue;
        }
        const float dy = float(y - centreRow) * (fieldMode ? 2.0f : 1.0f);
        const float f = dy * eyeDistance * sinCosTilt;
        // The eye exactly on the surface counts as inside: every row gets a defined span.
        if (e <= 0.0f) {
            m.rowActive[y] = insideView ? 1 : 0;
            // There is no silhouette from within: the edges go far outside the mesh, and column -1
            // keeps the resample from softening a pixel.
            t.leftEdge256[y] = -9999999;
            t.rightEdge256[y] = 9999999;
            t.leftEdgeCol[y] = t.rightEdgeCol[y] = -1;
            t.leftEdgeAlpha[y] = t.rightEdgeAlpha[y] = 0;
            t.leftX[y] = 0.0f;
            m.rowFirst[y] = 0;
            m.rowLast[y] = maxColumn;
        } else {
            // Untilted, with radius 100 and eye distance 125, e is 5625 and half is 100 * 125 /
            // 75, about 166.7. A row the surface misses gives half 0, an empty span that ends up
            // inactive.
            const float disc = f * f + 2.0f * eyeCosSq * f - ((2.0f * f + dy * dy * sinTiltSq) * e - radiusSquared * eyeCosSq);
            const float half = disc > 0.0f ? std::sqrt(disc / e) : 0.0f;
            const float left = float(centreColumn) - half;
            const float right = float(centreColumn) + half;
            t.leftX[y] = left;
            t.leftEdge256[y] = SaturatingTrunc((left - float(centreColumn)) * 256.0f);
            t.rightEdge256[y] = SaturatingTrunc((right - float(centreColumn)) * 256.0f);
            // Floor of left, but a pixel covered by less than a hundredth is skipped. left 10.3
            // gives column 10 and alpha 179; left 10.995 gives column 11, where 257 is capped to
            // 255.
            int32_t l = SaturatingTrunc(left);
            if (float(l) > left)
                --l;
            if (left - float(l) > 0.99f)
                ++l;
            t.leftEdgeCol[y] = l;
            m.rowFirst[y] = std::max(l, 0);
            t.leftEdgeAlpha[y] = 0;
            if (l < 0 || l >= columns)
                t.leftEdgeCol[y] = -1;
            else
                t.leftEdgeAlpha[y] = uint32_t(std::min(SaturatingTrunc((float(l) + 1.0f - left) * 256.0f), 255));
            // Ceiling of right, used as an exclusive end: right 20.3 gives 21, and column 20, the
            // last one drawn, gets alpha 76.
            int32_t rr = SaturatingTrunc(right);
            if (float(rr) < right)
                ++rr;
            t.rightEdgeCol[y] = rr;
            m.rowLast[y] = std::min(rr, maxColumn);
            t.rightEdgeAlpha[y] = 0;
            if (rr < 1 || rr > maxColumn)
                t.rightEdgeCol[y] = -1;
            else
                t.rightEdgeAlpha[y] = uint32_t(std::min(SaturatingTrunc((1.0f + right - float(rr)) * 256.0f), 255));
            m.rowActive[y] = (m.rowFirst[y] < columns && m.rowLast[y] >= 0 && m.rowLast[y] > m.rowFirst[y]) ? 1 : 0;
        }
        t.inRange[y] = m.rowActive[y];
        t.mergedStart[y] = m.rowFirst[y];
        t.mergedEnd[y] = m.rowLast[y];
    }

    // Destination row y reads mesh rows y and y + 1 across row y's span, so mesh row y must also
    // be mapped across the span of row y - 1. With mesh rows 10 to 20 active, destination rows 10
    // to 19 survive.
    for (int32_t y = 1; y < rows; ++y) {
        const int32_t p = y - 1;
        if (!m.rowActive[p])
            continue;
        if (!m.rowActive[y]) {
            m.rowActive[p] = 0;
        } else {
            t.mergedStart[y] = std::min(t.mergedStart[y], m.rowFirst[p]);
            t.mergedEnd[y] = std::max(t.mergedEnd[y], m.rowLast[p]);
        }
    }
}
