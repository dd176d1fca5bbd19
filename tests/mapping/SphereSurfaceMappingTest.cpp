// The sphere's per-vertex mapping: sphere angles to source positions in every wrap mode, and the
// edge-band pass that recomputes the vertices along the silhouette.
#include "mapping/SphereSupport.h"

#include "tests/mapping/SphereTestSupport.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>

using sphere_test::Build;
using sphere_test::Pass;

namespace {

const int32_t kDegree = 65536;  // 16.16 degrees
const int32_t kPixel = 256;     // 24.8 pixels

}  // namespace

TEST(SphereSurfaceMapping, AnglesToSourceWrapsEachModeAtItsEdges)
{
    // A 100 x 50 source, one source pixel per degree (the scale 1.0 takes the floating-point path,
    // trunc(angle x scale / 2^24), here exactly angle / 256), no angle offsets: a position before
    // the wrap is the angle in degrees x 256.
    TestHost host;
    auto card = sphere_test::PositionCard(100, 50);
    Pass p;
    p.source = card.get();
    auto b = Build(&host, p);
    SphereSupport& s = *b.support;
    const struct Case {
        const char* what;
        uint8_t mode;
        bool partialOpen, crop;
        int32_t theta, phi;
        int32_t v, h;
    } cases[] = {
        {"around: as computed", 0, false, false, 30 * kDegree, -20 * kDegree, 30 * kPixel, -20 * kPixel},
        {"repeat: below 0 comes in from the right", 1, false, false, 30 * kDegree, -20 * kDegree, 30 * kPixel,
         80 * kPixel},
        {"repeat: the width itself is 0", 1, false, false, 0, 100 * kDegree, 0, 0},
        {"repeat: two and a half widths", 1, false, false, 0, 250 * kDegree, 0, 50 * kPixel},
        {"mirror: h = P gives P - 1", 2, false, false, 0, 100 * kDegree, 0, 100 * kPixel - 1},
        {"mirror: h = 2P - 1 gives 0", 2, false, false, 0, (200 * kPixel - 1) * 256, 0, 0},
        {"mirror: -10 px reflects to 10 px less one", 2, false, false, 0, -10 * kDegree, 0, 10 * kPixel - 1},
        {"tile: v wraps at the height", 4, false, false, 60 * kDegree, 10 * kDegree, 10 * kPixel, 10 * kPixel},
        {"tile: v below 0", 4, false, false, -5 * kDegree, 0, 45 * kPixel, 0},
        {"once: nothing wraps", 3, false, false, 60 * kDegree, 130 * kDegree, 60 * kPixel, 130 * kPixel},
        // Partial open wrap: h = half width + (phi - 90), phi - 90 brought into [-180, 180] only
        // when it lies beyond; then the mode's wrap.
        {"partial repeat: phi 90 is the middle", 1, true, false, 0, 90 * kDegree, 0, 50 * kPixel},
        {"partial repeat: +180 stays", 1, true, false, 0, 270 * kDegree, 0, 30 * kPixel},
        {"partial repeat: -180 stays", 1, true, false, 0, -90 * kDegree, 0, 70 * kPixel},
        {"partial repeat: 181 becomes -179", 1, true, false, 0, 271 * kDegree, 0, 71 * kPixel},
        {"partial around: no partial rule", 0, true, false, 0, 90 * kDegree, 0, 90 * kPixel},
        // A crop of 40 x 30 at (20, 10); the mapped corner (mapLeft, mapTop) = (8, 5).
        {"crop around: offset by the mapped corner", 0, false, true, 30 * kDegree, 50 * kDegree, 35 * kPixel,
         58 * kPixel},
        {"crop repeat: wraps in the crop's width", 1, false, true, 30 * kDegree, 50 * kDegree, 35 * kPixel,
         18 * kPixel},
        {"crop mirror: mirrored in the crop's width", 2, false, true, 0, 50 * kDegree, 5 * kPixel,
         8 * kPixel + 30 * kPixel - 1},
        {"crop tile: both wrap into the crop at its corner", 4, false, true, 35 * kDegree, 50 * kDegree,
         15 * kPixel, 30 * kPixel},
    };
    for (const Case& c : cases) {
        s.wrapMode = c.mode;
        s.partialOpenWrap = c.partialOpen ? 1 : 0;
        s.cropDiffers = c.crop ? 1 : 0;
        s.angleA16 = s.angleB16 = 0;
        s.pixelsPerDegreeX16 = s.pixelsPerDegreeY16 = 65536;
        s.sourceWidth24 = 100 * kPixel;
        s.sourceHalfWidth24 = 50 * kPixel;
        s.sourceHeight24 = 50 * kPixel;
        s.cropLeft24 = 20 * kPixel;
        s.cropTop24 = 10 * kPixel;
        s.cropWidth24 = 40 * kPixel;
        s.cropHeight24 = 30 * kPixel;
        s.mapLeft24 = 8 * kPixel;
        s.mapTop24 = 5 * kPixel;
        MappedPoint out{-1, -1};
        s.AnglesToSource(c.theta, c.phi, &out);
        EXPECT_EQ(c.v, out.v) << c.what;
        EXPECT_EQ(c.h, out.h) << c.what;
    }

    // The angle offsets come off first; a scale below 0.25 takes the integer path
    // ((scale >> 4) (angle >> 4)) >> 16, a negative one the floating-point path.
    s.wrapMode = 0;
    s.partialOpenWrap = s.cropDiffers = 0;
    s.angleA16 = 10 * kDegree;
    s.angleB16 = -20 * kDegree;
    s.pixelsPerDegreeY16 = 8192;    // 1/8 pixel per degree
    s.pixelsPerDegreeX16 = -65536;  // mirrored
    MappedPoint out{-1, -1};
    s.AnglesToSource(50 * kDegree, 30 * kDegree, &out);
    EXPECT_EQ(40 * kPixel / 8, out.v);
    EXPECT_EQ(-50 * kPixel, out.h);
}

TEST(SphereSurfaceMapping, EdgeBandsPutTheSilhouetteVerticesOnTheSphere)
{
    // An unturned sphere of screen radius 10, wrap mode 3 (no wrap), one source pixel per degree
    // with no offsets, so a vertex's mesh point is (theta, phi) in degrees. Unturned, the mapping
    // sees a view-frame point (X, Y, Z) (x to the left, y up, z to the eye) at latitude
    // theta = acos(Y / |P|) and longitude phi = 180 - atan2(Z, -X). The pass moves each band
    // vertex along its own direction from the centre, (dx, dy) x distance / screen radius, at the
    // depth b^2 / a, and onto the sphere: values for vertices outside the disc too, and mirrored
    // vertices that differ in sign only. Centred, and 23 pixels to the left so that the band
    // reaches past column 0 (there only the mirrors are written).
    TestHost host;
    auto card = sphere_test::PositionCard(64, 64);
    for (int offsetX : {0, -23}) {
        SCOPED_TRACE(offsetX);
        Pass p;
        p.source = card.get();
        p.wrapMode = 3;
        p.offsetX = float(offsetX);
        auto b = Build(&host, p);
        SphereSupport& s = *b.support;
        ASSERT_TRUE(s.ok);
        s.screenRadius = 10.0f;
        s.screenRadiusSquared = 100.0f;
        s.BuildRowSpans();
        s.angleA16 = s.angleB16 = 0;
        s.pixelsPerDegreeX16 = s.pixelsPerDegreeY16 = 65536;
        s.cropDiffers = 0;
        const int32_t cx = s.centre.h, cy = s.centre.v;
        ASSERT_EQ(32 + offsetX, cx);
        CoordinateMap& mesh = *s.mesh;
        const MappedPoint unset{-77777, -77777};
        for (int32_t i = 0; i < mesh.rows * mesh.cols; ++i)
            mesh.cells[i] = unset;
        s.MapEdgeBands();

        // The band: per row from the centre up (with its mirror row below), the columns
        // outerLeft - 1 .. innerLeft (up to the centre on the margin row), each with its mirror
        // about cx; the centre column once, nothing off the mesh.
        std::set<std::pair<int32_t, int32_t>> band;
        for (int32_t r = cy; r >= 0; --r) {
            const SphereRowSpan& span = s.rowSpans[r];
            if (!span.visible && !span.needsVertices)
                continue;
            const int32_t last = r >= s.firstRow ? std::min(span.innerLeft, 64) : std::min(cx, 64);
            for (int32_t col = span.outerLeft - 1; col <= last; ++col)
                for (int32_t row : {r, 2 * cy - r})
                    for (int32_t c : {col, 2 * cx - col})
                        if (c >= 0 && c <= 64)
                            band.insert({row, c});
        }
        ASSERT_GT(band.size(), 60u);
        const double depth = double(s.sphereRadius) * s.sphereRadius / s.viewDistance;
        int outsideTheDisc = 0;
        for (int32_t row = 0; row <= 64; ++row)
            for (int32_t col = 0; col <= 64; ++col) {
                const MappedPoint& m = mesh.Row(row)[col];
                if (!band.count({row, col})) {
                    ASSERT_EQ(unset.v, m.v) << row << ", " << col;
                    continue;
                }
                const double dx = cx - col, dy = cy - row;
                const double k = std::sqrt(dx * dx + dy * dy) / 10.0;
                const double X = dx * k, Y = dy * k;
                const double length = std::sqrt(X * X + Y * Y + depth * depth);
                const double theta = std::acos(Y / length) * 180.0 / 3.14159265358979;
                const double phi = 180.0 - std::atan2(depth, -X) * 180.0 / 3.14159265358979;
                EXPECT_NEAR(theta * 256.0, double(m.v), 0.3 * 256) << row << ", " << col;
                EXPECT_NEAR(phi * 256.0, double(m.h), 0.3 * 256) << row << ", " << col;
                if (k > 1.0)
                    ++outsideTheDisc;
            }
        EXPECT_GT(outsideTheDisc, 20);
    }
}
