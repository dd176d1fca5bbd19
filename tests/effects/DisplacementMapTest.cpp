// The displacement maps' rows against positions worked by hand; a span beyond the map reads
// nothing outside it.
#include "effects/displacement/DisplacementMap.h"
#include "port/LException.h"
#include "port/MacTypes.h"
#include "tests/effects/EffectTestSupport.h"
#include "tests/support/AllocationFailure.h"
#include "tests/support/GuardedMemory.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

namespace {

// Every table entry the same: an opaque map pixel gives 255 x value whatever its colour.
DisplacementMapSettings Constant(const PixWorld* map, int32_t value0, int32_t value1)
{
    DisplacementMapSettings s;
    s.map = map;
    s.list.count = 2;
    s.list.channels[0] = kMapRed;
    s.list.channels[1] = kMapGreen;
    for (int i = 0; i < 256; ++i) {
        s.tables[0][i] = value0;
        s.tables[1][i] = value1;
    }
    return s;
}

void ExpectCell(const CoordinateMap& map, int32_t row, int32_t column, int32_t v, int32_t h)
{
    EXPECT_EQ(v, map.Row(row)[column].v) << row << ", " << column;
    EXPECT_EQ(h, map.Row(row)[column].h) << row << ", " << column;
}

}  // namespace

TEST(DisplacementMap, ConstantTablesShiftEveryCell)
{
    TestHost host;
    const auto destination = pixworld_test::FilledWorld(12, 8, 0);
    const auto image = effect_test::RandomWorld(12, 8, 5);
    image->SetAlpha(255);
    // 255 x 128 = 32640: dx = (1024 x 32640) >> 15 = 1020, dy = (-2048 x 32640) >> 15 = -2040.
    DisplacementMapSettings s = Constant(image.get(), 128, 128);
    s.columnScale = 1024;
    s.rowScale = -2048;
    DisplacementMap map(&host, *destination, s);
    const CoordinateMap& grid = map.Coordinates();
    ASSERT_EQ(9, grid.rows);
    ASSERT_EQ(13, grid.cols);
    for (int32_t row = 0; row < 8; ++row) {
        map.PrepareRow(row);
        EXPECT_EQ(1, grid.rowActive[row]);
        EXPECT_EQ(0, grid.rowFirst[row]);
        EXPECT_EQ(12, grid.rowLast[row]);
        for (int32_t c = 0; c <= 12; ++c)  // column 12, after the map, repeats the displacement
            ExpectCell(grid, row, c, row * 256 - 2040, c * 256 + 1020);
    }
}

TEST(DisplacementMap, RowsBelowAndAboveTheMap)
{
    TestHost host;
    const auto destination = pixworld_test::FilledWorld(6, 10, 0);
    const auto image = pixworld_test::FilledWorld(6, 4, 0xFF000000u);
    DisplacementMapSettings s = Constant(image.get(), 64, 64);  // 255 x 64 = 16320
    s.mapTop = 3;
    s.columnScale = 2048;  // dx = 1020
    s.rowScale = 1024;     // dy = 510
    DisplacementMap map(&host, *destination, s);
    const CoordinateMap& grid = map.Coordinates();
    for (int32_t row = 0; row < grid.rows; ++row)
        map.PrepareRow(row);
    for (int32_t row : {0, 1, 2, 8, 9, 10})
        EXPECT_EQ(0, grid.rowActive[row]) << row;
    for (int32_t row = 3; row <= 7; ++row)
        EXPECT_EQ(1, grid.rowActive[row]) << row;
    // Grid row 7 (the map's height below its top) repeats row 6: the same positions, not a row lower.
    for (int32_t c = 0; c <= 6; ++c) {
        ExpectCell(grid, 6, c, 6 * 256 + 510, c * 256 + 1020);
        ExpectCell(grid, 7, c, 6 * 256 + 510, c * 256 + 1020);
    }
}

TEST(DisplacementMap, SpansAreClippedToTheMapAndItsExtraColumn)
{
    TestHost host;
    const auto destination = pixworld_test::FilledWorld(20, 3, 0);
    // Guards on both sides of the map's pixels: any read before its first or after its last
    // pixel faults.
    for (GuardSide side : {kGuardAfter, kGuardBefore}) {
        for (bool bottomUp : {true, false}) {
            GuardedWorld guarded(4, 3, bottomUp, side);
            pixworld_test::Fill(guarded.World(), 0xFF000000u);
            DisplacementMapSettings s = Constant(&guarded.World(), 1, 1);
            s.mapLeft = 5;
            s.columnScale = 32768;  // dx = 255
            DisplacementMap map(&host, *destination, s);
            CoordinateMap& grid = map.Coordinates();
            for (int32_t row = 0; row < 3; ++row) {
                for (int32_t c = 0; c < grid.cols; ++c)
                    grid.Row(row)[c] = MappedPoint{-1, -1};
                map.PrepareRow(row);
                EXPECT_EQ(5, grid.rowFirst[row]);
                EXPECT_EQ(9, grid.rowLast[row]);
                for (int32_t c = 0; c < grid.cols; ++c) {
                    const bool mapped = c >= 5 && c <= 9;
                    ExpectCell(grid, row, c, mapped ? row * 256 : -1, mapped ? c * 256 + 255 : -1);
                }
            }
            // A span of the extra column alone has nothing to read: the row becomes inactive.
            grid.rowFirst[1] = 9;
            grid.rowLast[1] = 15;
            map.PrepareRow(1);
            EXPECT_EQ(0, grid.rowActive[1]);
            // A span wholly left of the map too.
            grid.rowActive[2] = 1;
            grid.rowFirst[2] = 0;
            grid.rowLast[2] = 4;
            map.PrepareRow(2);
            EXPECT_EQ(0, grid.rowActive[2]);
        }
    }
}

TEST(DisplacementMap, TilingWrapsTheMapInBothDirections)
{
    TestHost host;
    const auto destination = pixworld_test::FilledWorld(25, 6, 0);
    // Map pixel (r, c) has red c and green 10 r; the tables are the identity.
    const auto image = pixworld_test::FilledWorld(7, 3, 0);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 7; ++c)
            image->PixelRow(r)[c] = 0xFF000000u | uint32_t(c) << 16 | uint32_t(10 * r) << 8;
    DisplacementMapSettings s;
    s.map = image.get();
    s.list.count = 2;
    s.list.channels[0] = kMapRed;
    s.list.channels[1] = kMapGreen;
    for (int i = 0; i < 256; ++i)
        s.tables[0][i] = s.tables[1][i] = i;
    s.mapLeft = 10;
    s.mapTop = -4;
    s.tiling = 2;
    DisplacementMap map(&host, *destination, s);
    map.PrepareRow(0);
    // Column 0 lies 10 columns left of the map: map column 7 - 10 mod 7 = 4; row 0 is map row 1.
    for (int32_t i = 0; i < 26; ++i) {
        EXPECT_EQ(255 * ((4 + i) % 7), map.values[0][i]) << i;
        EXPECT_EQ(255 * 10, map.values[1][i]) << i;
    }
    EXPECT_EQ(1, map.Coordinates().rowActive[0]);
    EXPECT_EQ(25, map.Coordinates().rowLast[0]);
}

TEST(DisplacementMap, ChannelSelectors)
{
    TestHost host;
    const auto destination = pixworld_test::FilledWorld(2, 2, 0);
    const auto image = pixworld_test::FilledWorld(2, 2, 0);
    DisplacementMapSettings s = Constant(image.get(), 0, 0);
    for (int i = 0; i < 256; ++i)
        s.tables[0][i] = 1000 + i;
    s.fixedLevel = 40;
    DisplacementMap map(&host, *destination, s);
    // A = 2, R = 10, G = 20, B = 30; luminance (150 x 20 + 77 x 10 + 29 x 30) >> 8 = 18.
    const uint32_t pixels[2] = {0x020A141Eu, 0x00FFFFFFu};
    const int32_t expected[] = {2 * 1010, 2 * 1020, 2 * 1030, 2 * 1018, 2 * 1255, 2 * 1040, 2 * 1000};
    for (uint8_t channel = 0; channel <= 6; ++channel) {
        int32_t values[2] = {-5, -5};
        map.ConvertMapPixels(pixels, values, 2, channel, s.tables[0]);
        EXPECT_EQ(expected[channel], values[0]) << int(channel);
        EXPECT_EQ(0, values[1]) << int(channel);  // alpha 0
    }
    int32_t untouched[2] = {-5, -6};
    map.ConvertMapPixels(pixels, untouched, 2, 7, s.tables[0]);
    EXPECT_EQ(-5, untouched[0]);
    EXPECT_EQ(-6, untouched[1]);
}

TEST(DisplacementMap, PolarCentreStaysAndNegativeRadiiCrossTheCentre)
{
    TestHost host;
    const auto destination = pixworld_test::FilledWorld(16, 10, 0);
    const auto image = pixworld_test::FilledWorld(16, 10, 0xFF000000u);
    DisplacementMapSettings s = Constant(image.get(), -6, 0);  // 255 x -6 = -1530
    PolarMapSettings polar;
    polar.centreRow = 5 * 256;
    polar.centreColumn = 7 * 256;
    polar.radialScale = 32768;  // dr = -1530
    PolarDisplacementMap map(&host, *destination, s, polar);
    map.PrepareRow(5);
    const CoordinateMap& grid = map.Coordinates();
    // The centre cell: r = 16, unit vector 0.
    ExpectCell(grid, 5, 7, 5 * 256, 7 * 256);
    // Column 10: dxc = 768, r = 48 x 16 = 768, ux = 65536; r' = -762 takes the float path to the
    // other side: trunc(65536 x -762 / 65536) = -762.
    ExpectCell(grid, 5, 10, 5 * 256, 7 * 256 - 762);
    // Column 8: r = 256, r' = -1274: 7 x 256 - 1274 = 518.
    ExpectCell(grid, 5, 8, 5 * 256, 518);
    // The extra column 16 repeats dr: dxc = 2304, r = 2304, r' = 774 on the integer path.
    ExpectCell(grid, 5, 16, 5 * 256, ((774 >> 2) * 65536 >> 14) + 7 * 256);

    // Angular form: a cell straight below the centre (theta 90 degrees, r = 768) turned by
    // (32897 x 255 x 90) >> 15 = 23040 (90 degrees) lands left of it: cos 180 = -65536,
    // ((-65536 x 192) >> 14) = -768.
    DisplacementMapSettings turn = Constant(image.get(), 0, 90);
    polar.radialScale = 0;
    polar.angularScale = 32897;
    polar.angular = 1;
    PolarDisplacementMap turned(&host, *destination, turn, polar);
    turned.PrepareRow(8);
    ExpectCell(turned.Coordinates(), 8, 7, 5 * 256, 7 * 256 - 768);
}

TEST(DisplacementMap, VectorFormCombinesThreeMaps)
{
    TestHost host;
    const auto destination = pixworld_test::FilledWorld(4, 2, 0);
    const auto image = pixworld_test::FilledWorld(4, 2, 0xFF000000u);
    DisplacementMapSettings s = Constant(image.get(), 1, 2);
    s.list.count = 3;
    s.list.channels[2] = kMapFull;
    for (int i = 0; i < 256; ++i)
        s.tables[2][i] = 4;
    VectorMapSettings vector;
    vector.scales[0] = vector.scales[1] = vector.scales[2] = 32768;  // a = 255, b = 510, c = 1020
    vector.m[0][0] = 65536;
    vector.m[0][1] = 32768;
    vector.m[0][2] = -65536;
    vector.m[1][0] = 0;
    vector.m[1][1] = 131072;
    vector.m[1][2] = 16384;
    VectorDisplacementMap map(&host, *destination, s, vector);
    map.PrepareRow(1);
    // dx = 255 + 255 - 1020 = -510, dy = 1020 + 255 = 1275.
    for (int32_t c = 0; c <= 4; ++c)
        ExpectCell(map.Coordinates(), 1, c, 256 + 1275, c * 256 - 510);
}

TEST(DisplacementMap, RefusalsAndFailedBuffers)
{
    TestHost host;
    const auto destination = pixworld_test::FilledWorld(8, 8, 0);
    const auto image = pixworld_test::FilledWorld(8, 8, 0);
    PixWorld empty;
    DisplacementMapSettings bad[4] = {Constant(image.get(), 0, 0), Constant(&empty, 0, 0),
                                      Constant(image.get(), 0, 0), Constant(image.get(), 0, 0)};
    bad[0].map = nullptr;
    bad[2].list.count = 4;
    bad[3].fixedLevel = 256;
    for (const auto& s : bad)
        EXPECT_THROW(DisplacementMap(&host, *destination, s), LException);

    const DisplacementMapSettings s = Constant(image.get(), 0, 0);
    const int count = CountAllocations([&] { DisplacementMap map(&host, *destination, s); });
    EXPECT_EQ(8, count);  // the coordinate map, its four buffers, three value buffers
    for (int failing = 0; failing < count; ++failing) {
        FailingAllocation fail(failing);
        try {
            DisplacementMap map(&host, *destination, s);
            ADD_FAILURE() << failing;
        } catch (const LException& e) {
            EXPECT_EQ(memFullErr, e.GetErrorCode()) << failing;
        }
    }
}
