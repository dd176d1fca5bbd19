// The sphere's per-vertex mapping: sphere angles to source positions in every wrap mode, and the
// edge-band pass that recomputes the vertices along the silhouette.
#include "mapping/SphereSupport.h"

#include "effects/shared/FixedPoint.h"
#include "imaging/FixedMath.h"
#include "imaging/LookupTables.h"
#include "imaging/ReferenceRandom.h"
#include "tests/mapping/SphereTestSupport.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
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

namespace {

// A vertex's source position as first written, one point at a time with 64-bit division.
MappedPoint SlowVertex(const SphereSupport& s, int32_t divisor, const SurfacePoint& p)
{
    auto turn = [](int32_t c, int32_t m) {
        if (c > -(1 << 19) && c < (1 << 19))
            return (c * (m >> 4)) >> 12;
        return SaturatingTrunc(double(c) / 65536.0 * double(m));
    };
    const int32_t* m = s.rotation->fixed;
    const int32_t x = turn(p.x, m[0]) + turn(p.y, m[3]) + turn(p.z, m[6]);
    const int32_t y = turn(p.x, m[1]) + turn(p.y, m[4]) + turn(p.z, m[7]);
    const int32_t z = turn(p.x, m[2]) + turn(p.y, m[5]) + turn(p.z, m[8]);
    int32_t ratio;
    if (divisor <= 0 || divisor >= 262144) {
        ratio = FixedDivide(z, divisor);
    } else {
        const int64_t n = int64_t(z) * (divisor < 16384 ? 65536 : (divisor < 65536 ? 16384 : 4096));
        const int64_t b = divisor < 16384 ? divisor : (divisor < 65536 ? (divisor + 3) >> 2 : (divisor + 15) >> 4);
        const int64_t q = n / b;
        ratio = q > INT32_MAX ? INT32_MAX : (q < INT32_MIN ? INT32_MIN : int32_t(q));
    }
    const int32_t k = std::max<int32_t>(0, std::min<int32_t>((ratio + 65536) >> 8, 512));
    const int32_t* t = gArcCosDegrees.items;
    const int32_t theta = t[k] + (((t[k + 1] - t[k]) * (ratio & 0xff)) >> 8);
    MappedPoint cell;
    s.AnglesToSource(theta, 180 * kDegree - FixedAtan2(y, x), &cell);
    return cell;
}

}  // namespace

// Runs of vertices (four at a time where every coordinate is near, else one by one) against the
// slow copy: random turns, radii in each band of the divisor, wrap modes and scales to the source,
// points near, at and past the 2^19 limit.
TEST(SphereSurfaceMapping, VertexRunsEqualTheSlowCopyOnRandomTurns)
{
    TestHost host;
    auto card = sphere_test::PositionCard(100, 50);
    Pass pass;
    pass.source = card.get();
    pass.width = 80;
    pass.height = 60;
    auto b = Build(&host, pass);
    SphereSupport& s = *b.support;
    ASSERT_TRUE(s.ok);
    ReferenceRandom random(19);
    auto between = [&random](int32_t lo, int32_t hi) {
        const uint32_t r = uint32_t(random.Next()) << 15 | uint32_t(random.Next());
        return lo + int32_t(r % uint32_t(hi - lo + 1));
    };
    const int32_t divisors[][2] = {{1, 16383}, {16384, 65535}, {65536, 262143}, {262144, 4000000}, {-5, 0}};
    const int kLongest = 13;
    SurfacePoint points[kLongest];
    MappedPoint cells[kLongest + 1];
    int mismatches = 0;
    for (int trial = 0; trial < 3000 && mismatches < 10; ++trial) {
        s.rotation->SetIdentity();
        s.rotation->RotateX(float(between(-400, 400)));
        s.rotation->RotateY(float(between(-400, 400)));
        s.rotation->RotateZ(float(between(-400, 400)));
        s.rotation->UpdateFixed();
        const int32_t* band = divisors[trial % 5];
        const int32_t divisor = between(band[0], band[1]);
        s.radiusDivisor.Set(divisor);
        s.wrapMode = uint8_t(trial % 5);
        s.cropDiffers = uint8_t(trial % 3 == 0);
        // Scales in the integer form, in the double form, negative and so large the double form
        // saturates; angles of origin and crop moves anywhere.
        const int32_t scales[][2] = {{0, 16383}, {16384, 1 << 24}, {-(1 << 24), -1}, {1 << 30, INT32_MAX},
                                     {INT32_MIN, -(1 << 30)}};
        const int32_t* rows = scales[(trial / 5) % 5];
        const int32_t* columns = scales[(trial / 25) % 5];
        s.pixelsPerDegreeY16 = between(rows[0], rows[1]);
        s.pixelsPerDegreeX16 = between(columns[0], columns[1]);
        s.angleA16 = between(-400 * kDegree, 400 * kDegree);
        s.angleB16 = between(-400 * kDegree, 400 * kDegree);
        s.mapTop24 = between(-100000, 100000);
        s.mapLeft24 = between(-100000, 100000);
        const int count = trial % (kLongest + 1);
        for (int i = 0; i < count; ++i) {
            int32_t reach = divisor > 0 ? std::min(divisor * 2, (1 << 19) - 1) : 50000;
            if (i % 5 == 4)
                reach = (1 << 19) + 1;
            else if (i % 7 == 6)
                reach = 1 << 24;
            points[i] = SurfacePoint{between(-reach, reach), between(-reach, reach), between(-reach, reach)};
            if (trial % 17 == 0)
                points[i].x = i % 2 == 0 ? (1 << 19) - 1 : -(1 << 19);
        }
        cells[count] = MappedPoint{-7, -7};
        s.MapVertices(points, cells, count);
        EXPECT_EQ(-7, cells[count].v) << "a cell past the run was written";
        for (int i = 0; i < count; ++i) {
            const MappedPoint want = SlowVertex(s, divisor, points[i]);
            if (cells[i].v != want.v || cells[i].h != want.h) {
                ++mismatches;
                ADD_FAILURE() << "trial " << trial << " point " << i << " (" << points[i].x << ", " << points[i].y
                              << ", " << points[i].z << ") divisor " << divisor << ": " << cells[i].v << ", "
                              << cells[i].h << " want " << want.v << ", " << want.h;
            }
        }
    }
}
