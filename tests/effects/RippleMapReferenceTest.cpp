// The circular ripple's map pass against a slow copy of it as first written: every table cell's
// distance and angle from its own root and arc tangent, its offsets from four table sines, and the
// quadrant mirrored into the four quarters of the map. Frames follow one another as in a sequence,
// so kept cells are both built and reused, and must not be reused once the radius moves.
#include "effects/ripple/CircularRippleCells.h"
#include "effects/ripple/FixedRippleSupport.h"
#include "effects/ripple/RippleParams.h"
#include "effects/ripple/RippleProcess.h"
#include "effects/shared/FixedPoint.h"
#include "effects/shared/WaveTable.h"
#include "imaging/FixedMath.h"
#include "imaging/LookupTables.h"
#include "imaging/SampledPixWorld.h"
#include "imaging/SineTable.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

// Angles are degrees with eight fraction bits, so a half turn is 180 x 256 = 46080.
const int32_t kHalfTurn = 46080;
const int32_t kFullTurn = 92160;
const int32_t kQuarterTurn = 23040;

// The sine of any angle, read from the table by whole degree and blended linearly on the low eight
// bits. The remainder of a negative angle is negative in C++, so a full turn is added: -128
// becomes 92032, which is entry 359 and a fraction of 128, halfway to entry 360. The table must
// therefore have an entry 360.
int32_t SlowSine(int64_t phi)
{
    int64_t a = phi % kFullTurn;
    if (a < 0)
        a += kFullTurn;
    const int32_t* t = gSineTable.value;
    const int32_t i = int32_t(a >> 8);
    return t[i] + (t[i + 1] - t[i]) * int32_t(a & 255) / 256;
}

// Turns a polar position into an offset with two separate table sines, the cosine being the sine a
// quarter turn on. With sines of at most 65536 in size, 65536 x 32767 still fits a signed 32-bit
// product, so distances from 0 up to 128 pixels (32768) stay in integers. Longer ones, and
// negative ones from a shift larger than the distance, go through float and a saturating
// truncation.
MappedPoint SlowPolarToOffset(int32_t distance, int64_t angle)
{
    const int32_t s = SlowSine(angle);
    const int32_t c = SlowSine(angle + kQuarterTurn);
    if (distance >= 0 && distance < 32768)
        return MappedPoint{(s * distance) >> 16, (c * distance) >> 16};
    const float f = float(distance) / 65536.0f;
    return MappedPoint{SaturatingTrunc(double(float(s) * f)), SaturatingTrunc(double(float(c) * f))};
}

// Rows start inactive because the vectors are zero-filled; SlowCircularMap marks the rows it
// reaches.
struct SlowMap {
    SlowMap(int32_t rows, int32_t cols) : cells(size_t(rows) * cols), first(rows), last(rows), active(rows) {}
    std::vector<MappedPoint> cells;
    std::vector<int32_t> first, last;
    std::vector<uint8_t> active;
};

// The map the support's profiles and geometry give, computed cell by cell.
void SlowCircularMap(const FixedRippleSupport& f, SlowMap& out, int32_t mapCols)
{
    // Slightly below 180/pi. A closer constant could tip some angles into the neighbouring 1/256
    // degree, and the maps are compared for equality.
    const double toDegrees = 57.2957763671875;
    const int32_t cx = f.centerColumn, cy = f.centerRow;
    for (int32_t i = 0; i < f.rows; ++i) {
        // The centre lies midway between two grid rows, so quadrant row 3 is 3.5 pixels away, or 7
        // when rendering a field, whose rows stand two apart.
        float y = float(i) + 0.5f;
        if (f.fieldMode)
            y *= 2.0f;
        // Half the circle's width on this row, cut to whole cells: for an effective radius of 10
        // and y = 6.5, the root of 57.75 gives 7. A row past the radius keeps 0, and its span
        // below runs from cx + 1 to cx, which is empty although the row is marked active.
        int32_t L = 0;
        if (y < f.effectiveRadius)
            L = SaturatingTrunc(std::sqrt(double(f.effectiveRadius) * f.effectiveRadius - double(y) * y));
        L = std::min(std::max(L, 0), f.cols);
        // One quadrant row serves two grid rows, i above the centre and i below it. Either may
        // fall off the grid, whose last row is f.H itself.
        const int32_t up = cy - i, down = cy + 1 + i;
        const bool upper = up >= 0, lower = down <= f.H;
        const int32_t first = std::max(cx + 1 - L, 0), last = std::min(f.W, cx + L);
        for (int32_t row : {upper ? up : -1, lower ? down : -1})
            if (row >= 0) {
                out.first[row] = first;
                out.last[row] = last;
                out.active[row] = 1;
            }
        // Columns that fit on each side: the right side starts at cx + 1 and may reach f.W, the
        // left starts at cx and may reach 0. Up to n both sides are written; past it only the
        // longer one is.
        const int32_t right = std::min(L, f.W - cx), left = std::min(L, cx + 1);
        const int32_t n = std::min(right, left);
        for (int32_t k = 0; k < std::max(right, left); ++k) {
            const float x = float(k) + 0.5f;
            // The root is narrowed to float before the conversion to fixed point. Leaving out that
            // rounding could change the last bit and so the comparison.
            const int32_t d = To24(double(float(std::sqrt(double(x) * x + double(y) * y))));
            const int64_t theta = To24(double(float(VectorAngle(y, x) * toDegrees)));
            // Both shifts are looked up at the unshifted distance d, not at r.
            const int32_t r = d + InterpolateDegrees(f.radialShift.items, d);
            const int64_t turn = InterpolateDegrees(f.angularShift.items, d);
            // B mirrors the angle but adds the turn with the same sign, so all four quarters twist
            // the same way. For a cell at 30 degrees turned by 5, A is at 35 and B at 155.
            // Negating A and B gives the two opposite quarters.
            const MappedPoint A = SlowPolarToOffset(r, theta + turn);
            const MappedPoint B = SlowPolarToOffset(r, kHalfTurn - theta + turn);
            auto put = [&](int32_t row, int32_t column, MappedPoint p) {
                out.cells[size_t(row) * mapCols + column] = p;
            };
            // With right = 3 and left = 5, n is 3, so k = 3 and 4 skip this branch and write only
            // the left columns.
            if (k < n || right > n) {
                if (upper)
                    put(up, cx + 1 + k, MappedPoint{f.centerRow24 - A.v, f.centerColumn24 + A.h});
                if (lower)
                    put(down, cx + 1 + k, MappedPoint{f.centerRow24 + B.v, f.centerColumn24 - B.h});
            }
            if (k < n || right <= n) {
                if (lower)
                    put(down, cx - k, MappedPoint{f.centerRow24 + A.v, f.centerColumn24 - A.h});
                if (upper)
                    put(up, cx - k, MappedPoint{f.centerRow24 - B.v, f.centerColumn24 + B.h});
            }
        }
    }
}

}  // namespace

TEST(RippleMapReference, CircularMapsEqualTheSlowMapFrameAfterFrame)
{
    gArcTanTable.BuildArcTanTable();
    BuildSineTable(gSineTable, false);
    // Cells kept by an earlier test would otherwise decide whether the first frame builds or
    // reuses.
    CircularRippleCells::Forget();
    // The fixed seed makes each run the same. Adding or reordering a draw changes all the cases
    // after it.
    std::mt19937 random(4711);
    auto uniform = [&random](float low, float high) {
        return std::uniform_real_distribution<float>(low, high)(random);
    };
    const struct {
        int32_t width, height;
    } sizes[] = {{1, 1}, {37, 1}, {1, 23}, {7, 5}, {96, 72}, {181, 140}, {64, 300}};
    TestHost host;
    int compared = 0, farCells = 0;
    for (const auto& size : sizes)
        for (int sequence = 0; sequence < 7; ++sequence) {
            Rect bounds{0, 0, int16_t(size.height), int16_t(size.width)};
            auto image = std::make_unique<PixWorld>(&bounds);
            // Sequences 2 and 5 render as a field.
            const uint8_t field = uint8_t(sequence % 3 == 2);
            RippleParams p;
            // Centres may lie up to a fifth of the image outside it.
            p.centerX = uniform(-0.2f, 1.2f);
            p.centerY = uniform(-0.2f, 1.2f);
            p.radius = uniform(0.5f, 1.2f) * float(std::max(size.width, size.height));
            if (sequence == 5)
                p.radius = 200.0f;  // distances past 128 pixels take the float offsets
            p.falloff = uniform(-1.0f, 1.0f);
            // A radius that creeps by less than a pixel: the tables keep their sizes, not their rows.
            const bool creeping = sequence == 4;
            if (creeping) {
                p.radius = 0.1f * float(std::max(size.width, size.height)) + 3.0f;
                p.falloff = 0.0f;
            }
            p.insideRadius = sequence == 1 ? uniform(0.0f, 0.5f) * p.radius : 0.0f;
            p.waveWidth = uniform(2.0f, 40.0f);
            p.waveform = uint8_t(random() % 4);
            p.twirl = uint8_t(random() % 4);
            // Most frames turn nothing; some turn every cell.
            p.angularHeight = sequence == 3 ? uniform(-8.0f, 8.0f) : 0.0f;
            const SampledPixWorld sampler(*image, size.height, size.width, field, SampledPixWorld::kAreaSampling);
            WaveTable table;
            BuildWaveTables(table, p.waveform, true);
            table.Normalize();
            // Frames of one sequence keep their geometry and change the wave: the first builds the
            // cells, the others reuse them.
            for (int frame = 0; frame < 3; ++frame) {
                SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " sequence " << sequence
                                                << " frame " << frame);
                p.height = uniform(-30.0f, 30.0f);
                p.phase = uniform(-400.0f, 400.0f);
                // On the 96 x 72 image the radius goes 12.6, 12.75, 12.9, so cells kept from the
                // previous frame would be wrong.
                if (creeping && frame > 0)
                    p.radius += 0.15f;
                // Heights far past any image: distances of up to 2^31 in 24.8, and beyond (wrapped).
                if (sequence == 6)
                    p.height = uniform(-1e7f, 1e7f);
                FixedRippleSupport f(&host, &sampler, p.centerY * float(size.height), p.centerX * float(size.width),
                                     image.get(), p, table, 180.0f / p.waveWidth);
                ASSERT_TRUE(f.ok);
                ASSERT_FALSE(f.stretched);
                CoordinateMap& map = *f.coordinateMap;
                SlowMap slow(map.rows, map.cols);
                // The slow map takes centre, radius and shift profiles from the same support, so
                // this comparison tests the map pass and not those inputs.
                SlowCircularMap(f, slow, map.cols);
                RippleProcess(&host, &f).Process();
                for (int32_t y = 0; y < map.rows; ++y) {
                    ASSERT_EQ(slow.active[y], map.rowActive[y]) << y;
                    // An inactive row has no span to compare. An active one may have an empty
                    // span, and then the column loop does nothing.
                    if (!slow.active[y])
                        continue;
                    ASSERT_EQ(slow.first[y], map.rowFirst[y]) << y;
                    ASSERT_EQ(slow.last[y], map.rowLast[y]) << y;
                    for (int32_t x = map.rowFirst[y]; x <= map.rowLast[y]; ++x) {
                        const MappedPoint a = slow.cells[size_t(y) * map.cols + x], b = map.Row(y)[x];
                        ASSERT_EQ(a.v, b.v) << y << ", " << x;
                        ASSERT_EQ(a.h, b.h) << y << ", " << x;
                        ++compared;
                        // More than 128 pixels from the centre along one axis, counted to show
                        // that long distances were reached.
                        if (std::abs(a.v - f.centerRow24) > 32768 || std::abs(a.h - f.centerColumn24) > 32768)
                            ++farCells;
                    }
                }
            }
        }
    // Both totals guard against a run that passes because its spans were empty or its shifts
    // small.
    EXPECT_GT(compared, 100000);
    EXPECT_GT(farCells, 1000);
    CircularRippleCells::Forget();
}

TEST(RippleMapReference, CellsAreKeptForOneGeometryOnly)
{
    gArcTanTable.BuildArcTanTable();
    BuildSineTable(gSineTable, false);
    CircularRippleCells::Forget();
    TestHost host;
    Rect bounds{0, 0, 60, 80};
    auto image = std::make_unique<PixWorld>(&bounds);
    const SampledPixWorld sampler(*image, 60, 80, 0, SampledPixWorld::kAreaSampling);
    WaveTable table;
    BuildWaveTables(table, 0, true);
    table.Normalize();
    RippleParams p;
    p.radius = 25;
    p.height = 5;
    p.waveWidth = 10;
    // Everything but the radius is held fixed, so only the radius can make two supports differ in
    // their cells.
    auto support = [&](float radius) {
        p.radius = radius;
        return std::make_unique<FixedRippleSupport>(&host, &sampler, 30.0f, 40.0f, image.get(), p, table, 18.0f);
    };
    auto a = support(25);
    auto b = support(25);
    auto c = support(26);
    ASSERT_TRUE(a->ok && b->ok && c->ok);
    // These compare identity, not content: equal geometry must share one set, and one pixel more
    // of radius must get another.
    EXPECT_EQ(a->circularCells, b->circularCells);
    EXPECT_NE(a->circularCells, c->circularCells);
    // The last built set is the one kept.
    EXPECT_EQ(c->circularCells, support(26)->circularCells);
    // Radius 26 has taken the place of 25, so asking for 25 again builds a new set while the first
    // support still holds the old one.
    EXPECT_NE(a->circularCells, support(25)->circularCells);
    // A stretched ripple has its own tables.
    p.stretch = 2;
    EXPECT_EQ(nullptr, support(25)->circularCells);
    CircularRippleCells::Forget();
}
