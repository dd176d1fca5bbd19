#include "mapping/MeshResampler.h"
#include "mapping/MeshResamplerLanes.h"

#include "tests/mapping/MeshResamplerReference.h"
#include "tests/support/PixWorldHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

MappedPoint At(double row, double column)
{
    return MappedPoint{int32_t(row * 256.0), int32_t(column * 256.0)};
}

// Holds the row loop to this many quads at once while it lives.
struct LaneLimit {
    explicit LaneLimit(int32_t lanes) { SetMeshResampleLaneLimitForTest(lanes); }
    ~LaneLimit() { SetMeshResampleLaneLimitForTest(8); }
};

struct Resampler {
    Resampler(PixWorld& source, uint8_t wrap, uint8_t inside, int32_t width = 4)
    {
        InitMeshResampler(&scratch, &source, 0, 0, source.Width(), source.Height(), width, nullptr);
        scratch.wrapHandling = wrap;
        scratch.insideTest = inside;
    }
    // The one pixel of the quad with these corners.
    uint32_t Quad(MappedPoint a, MappedPoint b, MappedPoint c, MappedPoint d)
    {
        const MappedPoint upper[2] = {a, b}, lower[2] = {c, d};
        uint32_t out = 0xDEADBEEFu;
        ResampleMesh(&scratch, upper, lower, &out, 0, 0, 1, 0);
        return out;
    }
    SamplerScratch scratch;
};

}  // namespace

TEST(MeshResampler, QuadAcrossTheSeamIsTheShortBoxRound)
{
    // 100 columns; columns 97, 98, 99, 0 and 1 hold blue 100, the rest black. Corners at columns
    // 2 and 97 make a 5-pixel box across the seam, not a 95-pixel box: its average is blue 100
    // (sum 5 x 100 x 256, area 5 x 256 x 256: 100 x 65536 / 65280 = 100.4).
    auto source = pixworld_test::FilledWorld(100, 4, 0xFF000000u);
    for (int y = 0; y < 4; ++y)
        for (int x : {97, 98, 99, 0, 1})
            source->PixelRow(y)[x] = 0xFF000064u;
    for (uint8_t inside : {kMeshAllInside, kMeshRowsInside, kMeshRowsAndColumnsInside}) {
        Resampler r(*source, kMeshWrapColumns, inside);
        EXPECT_EQ(r.Quad(At(1, 97), At(1, 2), At(2, 97), At(2, 2)), 0xFF000064u) << int(inside);
    }
    // Without the wrap the same corners span the 95 black columns between.
    Resampler plain(*source, kMeshNoWrap, kMeshRowsAndColumnsInside);
    EXPECT_LT(plain.Quad(At(1, 97), At(1, 2), At(2, 97), At(2, 2)) & 255u, 10u);
}

TEST(MeshResampler, QuadAcrossBothSeamsTilesRowsAndColumns)
{
    // The four corner pixels of a 10 x 10 image hold blue 100; a box from row and column 9 to 1
    // round both seams covers exactly those four.
    auto source = pixworld_test::FilledWorld(10, 10, 0xFF000000u);
    for (int y : {0, 9})
        for (int x : {0, 9})
            source->PixelRow(y)[x] = 0xFF000064u;
    Resampler r(*source, kMeshWrapBoth, kMeshAllInside);
    EXPECT_EQ(r.Quad(At(9, 9), At(9, 1), At(1, 9), At(1, 1)), 0xFF000064u);
}

TEST(MeshResampler, EdgeQuadsTakeTheirClippedCoverage)
{
    // Uniform blue 200. One corner inside, the quad half a pixel past the top and left edges:
    // the colour of the covered quarter, alpha a quarter: 255 x 128 x 128 / 65536 gives 16320,
    // x 256 / 65280 = 64.
    auto source = pixworld_test::FilledWorld(4, 4, 0xFF0000C8u);
    Resampler r(*source, kMeshNoWrap, kMeshRowsAndColumnsInside);
    EXPECT_EQ(r.Quad(At(-0.5, -0.5), At(-0.5, 0.5), At(0.5, -0.5), At(0.5, 0.5)), 0x400000C8u);
    // No corner inside: transparent black, whatever lies under the box.
    EXPECT_EQ(r.Quad(At(-2, 1), At(-2, 2), At(-1, 1), At(-1, 2)), 0u);
    // Every corner counts as inside: a box reaching one pixel past the bottom edge is averaged
    // over the part on the image, never read beyond it.
    Resampler all(*source, kMeshNoWrap, kMeshAllInside);
    EXPECT_EQ(all.Quad(At(3.5, 1), At(3.5, 2), At(4.5, 1), At(4.5, 2)) & 0x00FFFFFFu, 0xC8u);
    // Columns wrapping, rows not: a quad half above the top keeps half its alpha.
    Resampler wrapped(*source, kMeshWrapColumns, kMeshRowsInside);
    EXPECT_EQ(wrapped.Quad(At(-0.5, 1), At(-0.5, 2), At(0.5, 1), At(0.5, 2)), 0x800000C8u);
}

TEST(MeshResampler, TileModeRepeatsTheSourceDownTheRows)
{
    // Tile mode: rows and columns wrap and a corner counts as on the image by its row. Each pixel
    // of the 6 x 5 source is its own colour, so a whole-pixel quad any number of source heights
    // above or below the rectangle must give its pixel exactly, in a job's first row and in a
    // continuation row alike.
    auto source = pixworld_test::FilledWorld(6, 5, 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            source->PixelRow(y)[x] = 0xFF000000u | uint32_t(x * 30) << 8 | uint32_t(y * 40 + 10);
    struct Case {
        double row;
        int column;
        int sourceRow;
    };
    const Case cases[] = {{5, 2, 0}, {9, 4, 4}, {13, 0, 3}, {-1, 3, 4}, {-5, 5, 0}, {-12, 1, 3}, {2, 1, 2}};
    for (const Case& c : cases) {
        Resampler r(*source, kMeshWrapBoth, kMeshRowsInside);
        const uint32_t wanted = source->PixelRow(c.sourceRow)[c.column];
        const MappedPoint a = At(c.row, c.column), b = At(c.row, c.column + 1);
        const MappedPoint d = At(c.row + 1, c.column), e = At(c.row + 1, c.column + 1);
        EXPECT_EQ(r.Quad(a, b, d, e), wanted) << "row " << c.row;
        const MappedPoint upper[2] = {a, b}, lower[2] = {d, e};
        uint32_t continued = 0xDEADBEEFu;
        ResampleMeshClipped(&r.scratch, upper, lower, &continued, 1, 0, 1, 0);
        EXPECT_EQ(continued, wanted) << "row " << c.row;
    }
    // Across the seam below the last row (and the same above the first): half of row 4 (blue 170)
    // and half of row 0 (blue 10), opaque: blue trunc(180 x 128 x 256 / 65280) = 90.
    for (double top : {4.5, -0.5, 9.5}) {
        Resampler r(*source, kMeshWrapBoth, kMeshRowsInside);
        EXPECT_EQ(r.Quad(At(top, 0), At(top, 1), At(top + 1, 0), At(top + 1, 1)), 0xFF00005Au) << top;
    }
}

TEST(MeshResampler, ContinuationRowsGiveTheFirstRowsPixels)
{
    // Source 16 x 12 in blocks of 4 x 4: blue 20, 60, 100, 200 by block column, green 20, 60, 100
    // by block row, opaque. A mesh of three vertex rows; the second row of quads, drawn as the
    // continuation of the first and as a job's first row, gives the same pixels, and those are
    // the area averages worked from the blocks (each average times 256 / 255, truncated):
    //   quad 0, rows 4.5..6.5 x columns 4.5..6.5: inside block (1, 1): blue 60, green 60;
    //   quad 1, columns 6.5..9.5: half blue 60, half 100: 80;
    //   quad 2, columns 9.5..15.5: (2.5 x 100 + 3.5 x 200) / 6 = 158.3: 158;
    //   quad 3, corners at columns 15.5 and 0.5: wrapping, the box 15.5..16.5 is half 200, half 20:
    //   110; without the wrap it spans 0.5..15.5: (3.5 x 20 + 4 x 60 + 4 x 100 + 3.5 x 200) / 15
    //   = 94;
    //   quad 4, columns 0.5..1.5, its lower right corner at row 12.5 below the image: with the
    //   corner test the part on the image, rows 4.5..12: green (3.5 x 60 + 4 x 100) / 7.5 = 81.3,
    //   blue 20, alpha over the whole box 255 x 7.5 / 8 = 239.
    const uint32_t blue[4] = {20, 60, 100, 200}, green[3] = {20, 60, 100};
    auto source = pixworld_test::FilledWorld(16, 12, 0);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            source->PixelRow(y)[x] = 0xFF000000u | green[y / 4] << 8 | blue[x / 4];
    const MappedPoint rows[3][6] = {
        {At(-0.5, 4.5), At(-0.5, 6.5), At(2.5, 9.5), At(2.5, 15.5), At(2.5, 0.5), At(2.5, 1.5)},
        {At(4.5, 4.5), At(4.5, 6.5), At(4.5, 9.5), At(4.5, 15.5), At(4.5, 0.5), At(4.5, 1.5)},
        {At(6.5, 4.5), At(6.5, 6.5), At(6.5, 9.5), At(6.5, 15.5), At(6.5, 0.5), At(12.5, 1.5)},
    };
    for (uint8_t wrap : {kMeshNoWrap, kMeshWrapColumns, kMeshWrapBoth})
        for (uint8_t inside : {kMeshAllInside, kMeshRowsInside, kMeshRowsAndColumnsInside}) {
            SCOPED_TRACE(testing::Message() << "wrap " << int(wrap) << " inside " << int(inside));
            SamplerScratch continued, fresh;
            for (SamplerScratch* s : {&continued, &fresh}) {
                InitMeshResampler(s, source.get(), 0, 0, 16, 12, 5, nullptr);
                s->wrapHandling = wrap;
                s->insideTest = inside;
            }
            uint32_t first[5], second[5], alone[5];
            ResampleMesh(&continued, rows[0], rows[1], first, 0, 0, 5, 0);
            ResampleMeshClipped(&continued, rows[1], rows[2], second, 1, 0, 5, 0);
            ResampleMesh(&fresh, rows[1], rows[2], alone, 1, 0, 5, 0);
            for (int k = 0; k < 5; ++k)
                EXPECT_EQ(second[k], alone[k]) << "column " << k;
            const uint32_t seam = wrap == kMeshNoWrap ? 94 : 110;
            const uint32_t expectedBlue[4] = {60, 80, 158, seam};
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(255u, second[k] >> 24) << "column " << k;
                EXPECT_NEAR(double(expectedBlue[k]), double(second[k] & 255u), 1.0) << "column " << k;
                EXPECT_NEAR(60.0, double((second[k] >> 8) & 255u), 1.0) << "column " << k;
            }
            if (inside != kMeshAllInside && wrap != kMeshWrapBoth) {
                EXPECT_NEAR(239.0, double(second[4] >> 24), 1.0);
                EXPECT_NEAR(81.0, double((second[4] >> 8) & 255u), 1.0);
                EXPECT_NEAR(20.0, double(second[4] & 255u), 1.0);
            }
        }
}

TEST(MeshResampler, RowsEqualTheSlowCopyOnRandomMeshes)
{
    // Random sources (both row orders, edge sizes), crops, wrap and corner modes, and meshes from
    // smooth grids of every scale (boxes under a pixel up to past the small-box limit), scattered
    // corners, and corners far off or at the ends of the range. Three rows a mesh: a job's first
    // row and two continuations, each against the slow copy, with guard cells either side. Runs
    // of trials take eight quads at once where the processor can, the others four.
    std::mt19937 rng(20261215u);
    const auto uniform = [&rng](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    const auto below = [&rng](int n) { return int(rng() % uint32_t(n)); };
    const int sizes[][2] = {{1, 1}, {2, 1}, {1, 3}, {3, 2}, {5, 4}, {17, 9}, {40, 31}, {160, 7}};
    const uint8_t wraps[] = {kMeshNoWrap, kMeshWrapColumns, kMeshWrapBoth};
    const uint8_t tests[] = {kMeshAllInside, kMeshRowsInside, kMeshRowsAndColumnsInside};
    const int kRows = 4, kGuard = 2;
    int compared = 0;
    for (int trial = 0; trial < 2400; ++trial) {
        const int* size = sizes[trial % 8];
        const LaneLimit lanes((trial / 16) % 2 == 0 ? 8 : 4);
        const Rect frame = pixworld_test::Frame(size[0], size[1], (trial / 8) % 2 == 0);
        PixWorld source(&frame);
        const int shade = below(3);
        for (int y = 0; y < size[1]; ++y)
            for (int x = 0; x < size[0]; ++x) {
                const uint32_t r = rng();
                // Opaque, fully random, or saturated channels (the largest sums).
                source.PixelRow(y)[x] = shade == 0 ? (r | 0xFF000000u) : (shade == 1 ? r : (r & 1 ? 0xFFFFFFFFu : r));
            }
        const int width = 1 + below(trial % 5 == 0 ? 70 : 12);
        const int first = below(3);
        const int columns = first + width + 1;
        std::vector<MappedPoint> mesh(size_t(kRows) * columns);
        const int kind = below(10);
        const double scale = std::pow(2.0, uniform(-5.0, kind == 0 ? 8.0 : 2.0));
        const double angle = uniform(0.0, 6.2832);
        const double v0 = uniform(-3.0, size[1] + 3.0), h0 = uniform(-3.0, size[0] + 3.0);
        for (int i = 0; i < kRows; ++i)
            for (int j = 0; j < columns; ++j) {
                MappedPoint& p = mesh[size_t(i) * columns + j];
                if (kind < 6) {
                    // A turned, scaled grid, slightly uneven.
                    const double v = v0 + scale * (i * std::cos(angle) - j * std::sin(angle)) + uniform(-0.1, 0.1) * scale;
                    const double h = h0 + scale * (i * std::sin(angle) + j * std::cos(angle)) + uniform(-0.1, 0.1) * scale;
                    p = MappedPoint{int32_t(std::floor(v * 256.0)), int32_t(std::floor(h * 256.0))};
                } else if (kind < 9) {
                    p = MappedPoint{int32_t(uniform(-2.0, size[1] + 2.0) * 256.0),
                                    int32_t(uniform(-2.0, size[0] + 2.0) * 256.0)};
                } else {
                    const int32_t ends[] = {INT32_MIN, INT32_MIN + 1, -(1 << 28), -1, 0, 1 << 28, INT32_MAX,
                                           int32_t(size[0]) << 8, int32_t(size[1]) << 8};
                    p = MappedPoint{ends[below(9)], ends[below(9)]};
                    if (below(2) == 0)
                        p = MappedPoint{int32_t(uniform(0.0, size[1]) * 256.0), int32_t(uniform(0.0, size[0]) * 256.0)};
                }
            }
        const int cropLeft = below(4) == 0 ? below(size[0] + 2) - 1 : 0;
        const int cropTop = below(4) == 0 ? below(size[1] + 2) - 1 : 0;
        const int cropRight = below(4) == 0 ? cropLeft + 1 + below(size[0] + 1) : size[0];
        const int cropBottom = below(4) == 0 ? cropTop + 1 + below(size[1] + 1) : size[1];
        for (uint8_t wrap : wraps)
            for (uint8_t inside : tests) {
                SamplerScratch fast, slow;
                for (SamplerScratch* s : {&fast, &slow}) {
                    InitMeshResampler(s, &source, cropLeft, cropTop, cropRight, cropBottom, first + width, nullptr);
                    s->wrapHandling = wrap;
                    s->insideTest = inside;
                }
                if (!fast.ok)
                    continue;
                for (int i = 0; i + 1 < kRows; ++i) {
                    const MappedPoint* upper = &mesh[size_t(i) * columns];
                    const MappedPoint* lower = upper + columns;
                    std::vector<uint32_t> got(width + 2 * kGuard, 0xA5A5A5A5u), wanted(got);
                    if (i == 0)
                        ResampleMesh(&fast, upper, lower, got.data() + kGuard, i, first, first + width, 0);
                    else
                        ResampleMeshClipped(&fast, upper, lower, got.data() + kGuard, i, first, first + width, 0);
                    mesh_reference::ReferenceResampleRow(&slow, upper, lower, wanted.data() + kGuard, first,
                                                         first + width);
                    ASSERT_EQ(got, wanted) << "trial " << trial << " wrap " << int(wrap) << " inside " << int(inside)
                                           << " row " << i;
                    ++compared;
                }
            }
    }
    EXPECT_GT(compared, 20000);
}

TEST(MeshResampler, AnExactQuotientIsNotTruncatedBelow)
{
    // Box columns 0..455/256 (weights 256, 199), rows 0..259/256 (weights 256, 3), each channel
    // of the four pixels the same: 123, 134 above, 126, 69 below. Sums: 256 x 123 + 199 x 134 =
    // 58154, and trunc((256 x 126 + 199 x 69) x 3 / 256) = 538: 58692. Area 455 x 259 = 117845,
    // divisor trunc(117845 x 255 / 256) = 117384, and 58692 x 256 / 117384 is exactly 128. Five
    // quads in a row (alternate corners give each the same box) take both the grouped and the
    // one-at-a-time path. The source is wide enough that the box does not wrap.
    auto source = pixworld_test::FilledWorld(8, 3, 0);
    const uint32_t values[2][2] = {{123, 134}, {126, 69}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            source->PixelRow(y)[x] = values[y][x] * 0x01010101u;
    const MappedPoint a{0, 0}, b{0, 455}, c{259, 0}, d{259, 455};
    const MappedPoint upper[6] = {a, b, a, b, a, b}, lower[6] = {c, d, c, d, c, d};
    for (uint8_t wrap : {kMeshNoWrap, kMeshWrapColumns})
        for (uint8_t inside : {kMeshAllInside, kMeshRowsAndColumnsInside}) {
            Resampler r(*source, wrap, inside, 5);
            uint32_t out[5] = {};
            ResampleMesh(&r.scratch, upper, lower, out, 0, 0, 5, 0);
            for (uint32_t pixel : out)
                EXPECT_EQ(pixel, 0x80808080u) << int(wrap) << " " << int(inside);
        }
}

TEST(MeshResampler, BoxesAtTheEndOfTheRangeAreOffTheImage)
{
    // Every corner counts as inside, and the quads lie just under 2^31 (24.8) to the right or
    // below: a box under a pixel is widened, and its end must not wrap round to a negative that
    // passes for a place on the image. Nothing of the image is under them.
    auto source = pixworld_test::FilledWorld(4, 4, 0xFFFFFFFFu);
    const int32_t end = INT32_MAX;
    const MappedPoint corners[][4] = {
        {{256, end - 100}, {256, end - 20}, {512, end - 100}, {512, end - 20}},
        {{end - 100, 256}, {end - 100, 512}, {end - 20, 256}, {end - 20, 512}},
        {{end, end}, {end, end}, {end, end}, {end, end}},
    };
    for (const auto& c : corners) {
        const MappedPoint upper[6] = {c[0], c[1], c[0], c[1], c[0], c[1]};
        const MappedPoint lower[6] = {c[2], c[3], c[2], c[3], c[2], c[3]};
        Resampler r(*source, kMeshNoWrap, kMeshAllInside, 5);
        uint32_t out[5] = {1, 1, 1, 1, 1};
        ResampleMesh(&r.scratch, upper, lower, out, 0, 0, 5, 0);
        for (uint32_t pixel : out)
            EXPECT_EQ(pixel, 0u);
    }
}
