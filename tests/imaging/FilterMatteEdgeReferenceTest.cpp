// The matte edge filter against a slow copy of its arithmetic: every window summed pixel by pixel,
// every position worked out, whatever its neighbours hold.
#include "imaging/FilterMatteEdge.h"
#include "imaging/KeptPixels.h"
#include "imaging/PixWorld.h"
#include "imaging/WorkerPool.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

typedef std::vector<uint8_t> Alphas;

// Adds s[lo] to s[hi], both ends included, and gives 0 when hi is below lo. The indexes are not
// checked, so the callers clamp the window or ask only for positions where it fits.
uint64_t Sum(const Alphas& s, int64_t lo, int64_t hi)
{
    uint64_t total = 0;
    for (int64_t j = lo; j <= hi; ++j)
        total += s[size_t(j)];
    return total;
}

// Box average of one line with a whole radius r. Positions from r + 1 to interiorLast use a 16-bit
// reciprocal with a bias, the rest a truncated division over the part of the window that lies on
// the line. The two can differ by one, so interiorLast is part of the result; it must not pass L -
// r - 1, or the window would run off the end.
Alphas SlowLine(const Alphas& s, int64_t r, int64_t interiorLast)
{
    const int64_t L = int64_t(s.size());
    const uint64_t e = uint64_t(2 * r + 1);
    const uint64_t q = 65536 / e;
    // Gives back what rounding q down took off a full window, so that solid 255 stays 255. For r =
    // 1, e is 3, q is 21845 and the bias 255: 765 * 21845 + 255 is 16711680, exactly 255 * 65536.
    // For r = 142, q is 229 and the bias 69105, more than 65536, so a window of zeros gives 1.
    const uint64_t bias = 255 * (65536 - q * e);
    Alphas out(s.size());
    for (int64_t i = 0; i < L; ++i) {
        uint64_t value;
        // At i = r the window 0 to 2r already fits, yet that position is left to the division
        // below.
        if (i >= r + 1 && i <= interiorLast) {
            value = (Sum(s, i - r, i + r) * q + bias) >> 16;
        } else {
            const int64_t lo = std::max<int64_t>(0, i - r);
            const int64_t hi = std::min<int64_t>(L - 1, i + r);
            // Divides by the pixels present, not by e: with r = 3 on a long line, position 0
            // averages the four pixels 0 to 3.
            value = Sum(s, lo, hi) / uint64_t(hi - lo + 1);
        }
        out[size_t(i)] = uint8_t(std::min<uint64_t>(255, value));
    }
    return out;
}

// Box average with a radius of n - 1 whole pixels plus a / 256 of one more on each side. Weights
// are counted in 256ths, so a whole pixel weighs 256 and each outer one a. The interior, n + 1 to
// L - n - 1, is the same for rows and columns, unlike the one SlowLine is given.
Alphas SlowLineFractional(const Alphas& s, int64_t n, int64_t a)
{
    const int64_t L = int64_t(s.size());
    const int64_t r = n - 1;
    const uint64_t W = uint64_t(256 * (2 * n - 1) + 2 * a);
    const uint64_t full = uint64_t(1) << 23;
    const uint64_t q = full / W;
    // Same purpose as in SlowLine, at 23 bits. For a radius of 71 * 256 + 100, W is 36808 and q
    // 227, which leaves 33192 over; 255 times that is 8463960, just above 1 << 23, so zeros come
    // out as 1.
    const uint64_t bias = 255 * (full - std::min(full, q * W));
    Alphas out(s.size());
    for (int64_t i = 0; i < L; ++i) {
        uint64_t value;
        if (i >= n + 1 && i <= L - n - 1) {
            const uint64_t sum = 256 * Sum(s, i - r, i + r) + uint64_t(a) * (s[size_t(i - n)] + s[size_t(i + n)]);
            value = (sum * q + bias) >> 23;
        } else {
            const int64_t lo = std::max<int64_t>(0, i - r);
            const int64_t hi = std::min<int64_t>(L - 1, i + r);
            uint64_t sum = 256 * Sum(s, lo, hi);
            uint64_t weight = 256 * uint64_t(hi - lo + 1);
            // An outer pixel off the line drops out of the sum and the weight together, which
            // keeps a flat line flat. With n = 3 and a = 100, position 0 of a long line weighs 3 *
            // 256 + 100 = 868.
            if (i - n >= 0) {
                sum += uint64_t(a) * s[size_t(i - n)];
                weight += uint64_t(a);
            }
            if (i + n <= L - 1) {
                sum += uint64_t(a) * s[size_t(i + n)];
                weight += uint64_t(a);
            }
            value = sum / weight;
        }
        out[size_t(i)] = uint8_t(std::min<uint64_t>(255, value));
    }
    return out;
}

// The whole filter over a width x height alpha plane (row-major), radii in 24.8.
Alphas SlowFilter(const Alphas& plane, int width, int height, int32_t radiusH, int32_t radiusV)
{
    radiusH = std::max<int32_t>(radiusH, 0);
    radiusV = std::max<int32_t>(radiusV, 0);
    Alphas scratch(plane.size()), out(plane.size());
    // Splits 24.8 into whole pixels and 256ths: 612 gives 2 and 100. A fraction of 0 takes the
    // whole-radius path, which has its own reciprocal and interior limits; otherwise n is one more
    // than the whole part.
    const int32_t rH = radiusH >> 8, aH = radiusH - 256 * rH;
    for (int y = 0; y < height; ++y) {
        const Alphas row(plane.begin() + y * width, plane.begin() + (y + 1) * width);
        const Alphas f = aH == 0 ? SlowLine(row, rH, width - rH - 1) : SlowLineFractional(row, rH + 1, aH);
        std::copy(f.begin(), f.end(), scratch.begin() + y * width);
    }
    const int32_t rV = radiusV >> 8, aV = radiusV - 256 * rV;
    // Columns read the rounded bytes of the row pass, so the order of the passes counts: each one
    // truncates, and swapping them could change the result.
    for (int x = 0; x < width; ++x) {
        Alphas column(static_cast<size_t>(height), 0);
        for (int y = 0; y < height; ++y)
            column[size_t(y)] = scratch[size_t(y * width + x)];
        // With a whole radius, a column's interior ends one position before a row's: for length 61
        // and r = 3 the last reciprocal position is 56 here and 57 in a row.
        const Alphas f = aV == 0 ? SlowLine(column, rV, int64_t(height) - rV - 2) : SlowLineFractional(column, rV + 1, aV);
        for (int y = 0; y < height; ++y)
            out[size_t(y * width + x)] = f[size_t(y)];
    }
    return out;
}

// Mostly empty mattes with a blob somewhere (the soft painters' case), a lone pixel at an edge,
// noise everywhere, or nothing at all.
Alphas RandomMatte(std::mt19937& rng, int width, int height, int kind)
{
    Alphas plane(size_t(width) * size_t(height), 0);
    auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    if (kind == 0) {
        const int top = pick(height), left = pick(width);
        const int bottom = top + 1 + pick(height - top), right = left + 1 + pick(width - left);
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                plane[size_t(y * width + x)] = uint8_t(pick(3) == 0 ? 255 : pick(256));
    } else if (kind == 1) {
        plane[size_t(pick(height) * width + (pick(2) == 0 ? 0 : width - 1))] = uint8_t(1 + pick(255));
    } else if (kind == 2) {
        for (uint8_t& a : plane)
            a = uint8_t(pick(256));
    }
    return plane;
}

}  // namespace

TEST(FilterMatteEdgeReference, EqualsTheSlowArithmeticOverRandomMattesRadiiAndSizes)
{
    struct Size {
        int width, height;
    };
    // Lines down to one pixel clamp the window at both ends at once. Only the 700-wide rows and
    // the 330-high columns are long enough for the 142 radius to reach the reciprocal.
    const Size sizes[] = {{1, 1}, {1, 37}, {23, 1}, {5, 7}, {64, 48}, {97, 61}, {700, 3}, {3, 330}, {256, 256}};
    // 24.8 radii: whole and fractional, under one pixel, a window wider than the line, and the
    // widest windows, where the rounding bias alone makes an empty window come out as 1 (142 whole,
    // 71 and 100/256).
    const int32_t radii[] = {0, 1, 200, 256, 3 * 256, 2 * 256 + 100, 17 * 256 + 255, 142 * 256, 71 * 256 + 100, -5};
    std::mt19937 rng(20261215);
    int compared = 0;
    for (const Size& size : sizes) {
        for (int32_t radiusH : radii) {
            for (int round = 0; round < 4; ++round) {
                const int32_t radiusV = radii[rng() % (sizeof(radii) / sizeof(radii[0]))];
                const Alphas plane = RandomMatte(rng, size.width, size.height, round);
                const Rect bounds = {0, 0, int16_t(size.height), int16_t(size.width)};
                // A kept block of the frame's size, left full of junk, for the filter's scratch.
                {
                    PixWorld junk(&bounds);
                    ASSERT_TRUE(junk.HasPixels());
                    std::memset(junk.pixels, 0xA5, size_t(size.width) * size_t(size.height) * 4);
                    GiveBackKeptPixels(junk);
                }
                PixWorld world(&bounds);
                ASSERT_TRUE(world.HasPixels());
                for (int y = 0; y < size.height; ++y)
                    for (int x = 0; x < size.width; ++x)
                        world.PixelRow(y)[x] = uint32_t(plane[size_t(y * size.width + x)]) << 24 | 0x00336699u;
                FilterMatteEdge(world, radiusH, radiusV, false);
                const Alphas expected = SlowFilter(plane, size.width, size.height, radiusH, radiusV);
                for (int y = 0; y < size.height; ++y) {
                    for (int x = 0; x < size.width; ++x) {
                        const uint32_t p = world.PixelRow(y)[x];
                        ASSERT_EQ(uint32_t(expected[size_t(y * size.width + x)]), p >> 24)
                            << size.width << "x" << size.height << " radii " << radiusH << "/" << radiusV
                            << " kind " << round << " at " << x << "," << y;
                        // The colour bits were the same in each pixel before the call, and the
                        // filter must leave them so.
                        ASSERT_EQ(0x00336699u, p & 0x00FFFFFFu);
                    }
                }
                ++compared;
            }
        }
    }
    FreeKeptPixels();
    EXPECT_EQ(int(sizeof(sizes) / sizeof(sizes[0]) * sizeof(radii) / sizeof(radii[0]) * 4), compared);
}

// A part of a bigger matte, its rows and columns shared out on a pool of four: the part as the
// slow arithmetic works it out alone, and not a byte outside it touched; every row reported done
// once, already final.
TEST(FilterMatteEdgeReference, APartOnThePoolEqualsTheSlowArithmetic)
{
    struct Case {
        int top, left, bottom, right;
    };
    const int width = 90, height = 70;
    // Parts thinner than the pool's shares, tall, wide, whole, and away from every edge.
    const Case parts[] = {{0, 0, 70, 90}, {5, 7, 8, 80}, {3, 4, 66, 6}, {10, 20, 61, 75}, {0, 45, 70, 90}};
    const int32_t radii[] = {2, 255, 256, 3 * 256, 2 * 256 + 100, 17 * 256 + 255, 71 * 256 + 100};
    TestHost host(4);
    WorkerPool* pool = host.GetWorkerPool();
    ASSERT_NE(pool, nullptr);
    std::mt19937 rng(1512);
    const Rect bounds = {0, 0, int16_t(height), int16_t(width)};
    for (const Case& c : parts) {
        for (int32_t radiusH : radii) {
            const int32_t radiusV = radii[rng() % (sizeof(radii) / sizeof(radii[0]))];
            const int partWidth = c.right - c.left, partHeight = c.bottom - c.top;
            const Alphas plane = RandomMatte(rng, width, height, int(rng() % 3));
            PixWorld world(&bounds);
            ASSERT_TRUE(world.HasPixels());
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    world.PixelRow(y)[x] = uint32_t(plane[size_t(y * width + x)]) << 24 | 0x00336699u;
            // Only the part's own pixels go to the slow filter, so its lines end at the part's
            // edges and nothing outside may bleed into the averages.
            Alphas inside;
            for (int y = c.top; y < c.bottom; ++y)
                for (int x = c.left; x < c.right; ++x)
                    inside.push_back(plane[size_t(y * width + x)]);
            const Alphas expected = SlowFilter(inside, partWidth, partHeight, radiusH, radiusV);
            const Rect part = {int16_t(c.top), int16_t(c.left), int16_t(c.bottom), int16_t(c.right)};
            // Each run of rows reported must be final when it is, and the runs must cover the part
            // once: the soft painters paint a run as it comes.
            std::vector<std::atomic<int>> reported(static_cast<size_t>(partHeight));
            std::vector<std::atomic<bool>> finalThen(static_cast<size_t>(partHeight));
            // Rows arrive counted from the part's top, bottom excluded, and possibly on a pool
            // thread, hence the atomics. The callback only records; the assertions wait until the
            // filter has returned, and a row reported twice shows as a count of 2.
            const std::function<void(int, int)> rowsDone = [&](int top, int bottom) {
                for (int y = top; y < bottom; ++y) {
                    bool same = true;
                    for (int x = 0; x < partWidth; ++x)
                        same = same && world.PixelRow(c.top + y)[c.left + x] >> 24 ==
                                           expected[size_t(y * partWidth + x)];
                    finalThen[size_t(y)] = same;
                    ++reported[size_t(y)];
                }
            };
            ASSERT_TRUE(FilterMatteEdgePart(world, part, radiusH, radiusV, pool, &rowsDone));
            for (int y = 0; y < partHeight; ++y) {
                ASSERT_EQ(1, reported[size_t(y)].load()) << "row " << y;
                ASSERT_TRUE(finalThen[size_t(y)].load()) << "row " << y;
            }
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const bool in = y >= c.top && y < c.bottom && x >= c.left && x < c.right;
                    // The expected plane holds the part alone, so both coordinates are taken
                    // relative to its corner: for the part at 5,7, which is 73 wide, y = 6 and x =
                    // 10 read entry 76.
                    const uint32_t want = in ? expected[size_t((y - c.top) * partWidth + x - c.left)]
                                             : plane[size_t(y * width + x)];
                    ASSERT_EQ(want << 24 | 0x00336699u, world.PixelRow(y)[x])
                        << "part " << c.top << "," << c.left << " radii " << radiusH << "/" << radiusV << " at " << x
                        << "," << y;
                }
        }
    }
    FreeKeptPixels();
}
