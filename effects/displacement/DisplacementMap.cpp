/*
 * Fills a grid of source positions, one row at a time, from the colours of a map image. PrepareRow
 * works out which columns the map covers, has the chosen channels converted into the value buffers
 * through ConvertMapPixels, and passes these to MapSpan, which comes in a plain, a polar and a
 * vector form. The buffers belong to the object, so one map can prepare only one row at a time.
 * Without tiling, the grid row just below the map copies the row above it, so rows must be
 * prepared from top to bottom there.
 */
#include "effects/displacement/DisplacementMap.h"

#include "effects/bulge/BulgeGeometry.h"
#include "effects/shared/FixedPoint.h"
#include "effects/lights/LightFixedPoint.h"
#include "effects/shared/ThrowingEffectArray.h"
#include "imaging/LookupTables.h"
#include "imaging/PixWorld.h"
#include "imaging/SineTable.h"
#include "port/TryAllocate.h"

#include <algorithm>
#include <cstring>

namespace {

// (scale x value) >> 15 without overflowing the product.
inline int32_t Scaled(int32_t scale, int32_t value)
{
    // A scale of 32768 leaves the value as it is. The shift rounds down, so 16384 x -3 gives -2,
    // not -1.
    return int32_t((int64_t(scale) * value) >> 15);
}

inline int32_t Wrapped(int64_t v)
{
    // Keeps the low 32 bits, so a position past the range wraps round: 2^31 becomes -2^31.
    // SaturatingTrunc, by contrast, stops at the limits.
    return int32_t(uint32_t(uint64_t(v)));
}

// The pixel's top byte, its alpha, multiplies the table entry: a fully transparent pixel gives 0
// and an opaque one 255 times the entry. Passing the index as a callable lets the channel be
// chosen once per run of pixels instead of once per pixel.
template <class Index>
void Convert(const uint32_t* pixels, int32_t* values, int32_t count, const int32_t* table, Index index)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        values[i] = Wrapped(int64_t(p >> 24) * table[index(p)]);
    }
}

}  // namespace

DisplacementMap::DisplacementMap(Host* host, const PixWorld& destination, const DisplacementMapSettings& s)
    : HostDependent(host), mapImage(s.map), mapWidth(0), mapHeight(0), mapLeft(s.mapLeft), mapTop(s.mapTop),
      list(s.list), fieldRendering(s.fieldRendering), fixedLevel(s.fixedLevel), columnScale(s.columnScale),
      rowScale(s.rowScale), tiling(s.tiling)
{
    // Sizes must be positive because WrapModulo takes them as the modulus. The count is limited to
    // the three channels that MapSpan can use, and the fixed level must be a valid index into a
    // table of 256 entries.
    if (s.map == nullptr || !s.map->HasPixels() || s.map->Width() <= 0 || s.map->Height() <= 0 || s.list.count < 0 ||
        s.list.count > 3 || s.fixedLevel < 0 || s.fixedLevel > 255)
        throw LException(paramErr);
    mapWidth = s.map->Width();
    mapHeight = s.map->Height();
    std::memcpy(tables, s.tables, sizeof(tables));
    try {
        coordinateMap = TryNew<CoordinateMap>(destination, uint8_t(0));
        if (coordinateMap == nullptr || !coordinateMap->ok)
            throw LException(memFullErr);
        CoordinateMap& map = *coordinateMap;
        // Rows start active across the full width; PrepareRow narrows them or switches them off.
        for (int32_t r = 0; r < map.rows; ++r) {
            map.rowActive[r] = 1;
            map.rowFirst[r] = 0;
            map.rowLast[r] = map.cols - 1;
        }
        // MapSpan reads its buffers however many channels are listed. Zeroes make an unlisted
        // channel, or one that ConvertMapPixels does not know, count as no displacement.
        for (int32_t*& buffer : values) {
            buffer = NewEffectArrayOrThrow<int32_t>(map.cols);
            std::fill(buffer, buffer + map.cols, 0);
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so what was already
        // allocated must be released here.
        FreeBuffers();
        throw;
    }
    // The polar form's angles and sines.
    BuildSineTable(gSineTable, false);
    gArcTanDegrees8.BuildArcTanDegreeTable8();
}

DisplacementMap::~DisplacementMap()
{
    FreeBuffers();
}

void DisplacementMap::FreeBuffers()
{
    // The pointers are cleared once freed, so a repeated call meets only nulls, which delete
    // ignores.
    delete coordinateMap;
    coordinateMap = nullptr;
    for (int32_t*& buffer : values) {
        delete[] buffer;
        buffer = nullptr;
    }
}

void DisplacementMap::ConvertMapPixels(const uint32_t* pixels, int32_t* out, int32_t count, uint8_t channel,
                                       const int32_t table[256]) const
{
    switch (channel) {
    case kMapRed:
        Convert(pixels, out, count, table, [](uint32_t p) { return (p >> 16) & 255u; });
        break;
    case kMapGreen:
        Convert(pixels, out, count, table, [](uint32_t p) { return (p >> 8) & 255u; });
        break;
    case kMapBlue:
        Convert(pixels, out, count, table, [](uint32_t p) { return p & 255u; });
        break;
    case kMapLuminance:
        Convert(pixels, out, count, table, [](uint32_t p) {
            // The weights add up to 256, so white gives exactly 255 and the index stays within the
            // table. Pure red gives 77 x 255 >> 8 = 76.
            return (150u * ((p >> 8) & 255u) + 77u * ((p >> 16) & 255u) + 29u * (p & 255u)) >> 8;
        });
        break;
    // This case and the two after it ignore the pixel's colour, but Convert still multiplies by
    // its alpha, so the map's transparency keeps shaping the result.
    case kMapFull:
        Convert(pixels, out, count, table, [](uint32_t) { return 255u; });
        break;
    case kMapFixedLevel: {
        const uint32_t level = uint32_t(fixedLevel);
        Convert(pixels, out, count, table, [level](uint32_t) { return level; });
        break;
    }
    case kMapZero:
        Convert(pixels, out, count, table, [](uint32_t) { return 0u; });
        break;
    default:
        break;  // no channel: the values stay as they are
    }
}

void DisplacementMap::ReadTiledMapRow(int32_t row, int32_t first, int32_t* out, int32_t count, uint8_t channel,
                                      const int32_t table[256]) const
{
    // The wrap also brings positions above or left of the map into range, so the map repeats in
    // all directions.
    const int32_t mr = WrapModulo(int32_t(int64_t(row) - mapTop), mapHeight);
    int32_t mc = WrapModulo(int32_t(int64_t(first) - mapLeft), mapWidth);
    const uint32_t* pixels = mapImage->PixelRow(mr);
    while (count > 0) {
        // Each chunk ends at the map's right edge and the next starts at column 0. With a width of
        // 100, mapLeft = 30 and first = 0, mc is 70, so 150 columns are read as 30, 100 and 20.
        const int32_t chunk = std::min(count, mapWidth - mc);
        ConvertMapPixels(pixels + mc, out, chunk, channel, table);
        out += chunk;
        count -= chunk;
        mc = 0;
    }
}

void DisplacementMap::PrepareRow(int32_t row)
{
    CoordinateMap& map = *coordinateMap;
    if (row < 0 || row >= map.rows)
        return;
    // Starts from the span already stored for the row, so a range narrowed earlier is respected.
    int32_t first = std::max(map.rowFirst[row], 0);
    int32_t last = std::min(map.rowLast[row], map.cols - 1);
    const int32_t mr = row - mapTop;
    uint8_t extra = 0;
    // A tiling of 2 repeats the map over the whole grid; with other values, rows and columns off
    // the map are excluded.
    if (tiling != 2) {
        if (mr < 0 || mr > mapHeight) {
            map.rowActive[row] = 0;
            return;
        }
        if (mr == mapHeight) {
            // The grid row below the map repeats the one above it, cell for cell.
            if (row == 0) {
                map.rowActive[row] = 0;
                return;
            }
            // The grid has a closing row after the map's last pixel row, with no pixels of its own
            // to read. The copy is valid only if the row above has been prepared.
            map.rowActive[row] = map.rowActive[row - 1];
            map.rowFirst[row] = map.rowFirst[row - 1];
            map.rowLast[row] = map.rowLast[row - 1];
            if (map.rowActive[row]) {
                const int32_t from = std::max(map.rowFirst[row], 0);
                const int32_t to = std::min(map.rowLast[row], map.cols - 1);
                if (to >= from)
                    std::memcpy(map.Row(row) + from, map.Row(row - 1) + from, size_t(to - from + 1) * sizeof(MappedPoint));
            }
            return;
        }
        // Only the map's columns and the grid column after them are read.
        first = int32_t(std::max<int64_t>(first, mapLeft));
        last = int32_t(std::min<int64_t>(last, int64_t(mapLeft) + mapWidth));
        if (last < first) {
            map.rowActive[row] = 0;
            return;
        }
        map.rowFirst[row] = first;
        map.rowLast[row] = last;
        // The grid column after the map's last pixel has nothing to read either. With mapLeft = 10
        // and a width of 5, columns 10..14 are read and 15 becomes the extra cell, while rowLast
        // still includes it. If it is the only column left, the row is switched off.
        if (int64_t(last) - mapLeft == mapWidth) {
            --last;
            extra = 1;
            if (last < first) {
                map.rowActive[row] = 0;
                return;
            }
        }
    } else if (last < first) {
        map.rowActive[row] = 0;
        return;
    }
    const int32_t count = last - first + 1;
    // On the untiled path mr and first - mapLeft have been limited to the map above, so the pixels
    // can be read directly without wrapping.
    for (int32_t k = 0; k < list.count; ++k) {
        if (tiling == 2)
            ReadTiledMapRow(row, first, values[k], count, list.channels[k], tables[k]);
        else
            ConvertMapPixels(mapImage->PixelRow(mr) + (first - mapLeft), values[k], count, list.channels[k],
                             tables[k]);
    }
    MapSpan(map.Row(row) + first, row, first, count, extra);
}

void DisplacementMap::MapSpan(MappedPoint* cell, int32_t row, int32_t first, int32_t count, uint8_t extra)
{
    const int32_t v = row << 8;
    // Declared outside the loop so that the extra cell can reuse the last pixel's shift at its own
    // column. PrepareRow passes a count of at least 1, so that shift has been set.
    int32_t dx = 0, dy = 0;
    for (int32_t i = 0; i < count; ++i) {
        // An opaque pixel with a table entry of 128 has the value 32640; a columnScale of 256
        // makes that 255, just under one pixel in 24.8.
        dx = Scaled(columnScale, values[0][i]);
        dy = Scaled(rowScale, values[1][i]);
        cell[i] = MappedPoint{Wrapped(int64_t(v) + dy), Wrapped(int64_t(first + i) * 256 + dx)};
    }
    if (extra)
        cell[count] = MappedPoint{Wrapped(int64_t(v) + dy), Wrapped(int64_t(first + count) * 256 + dx)};
}

PolarDisplacementMap::PolarDisplacementMap(Host* host, const PixWorld& destination,
                                           const DisplacementMapSettings& settings, const PolarMapSettings& polar)
    : DisplacementMap(host, destination, settings), centreRow(polar.centreRow), centreColumn(polar.centreColumn),
      radialScale(polar.radialScale), angularScale(polar.angularScale), angular(polar.angular)
{
}

void PolarDisplacementMap::MapSpan(MappedPoint* cell, int32_t row, int32_t first, int32_t count, uint8_t extra)
{
    int64_t dyc = int64_t(row) * 256 - centreRow;
    if (fieldRendering)
        dyc *= 2;
    // As in the bulge's distance, squares are taken in sixteenths of a pixel. The row's part stays
    // the same for all its cells and is computed once.
    const int64_t base = (dyc >> 4) * (dyc >> 4) + 1;
    int32_t dr = 0, dtheta = 0;
    const int32_t total = count + (extra ? 1 : 0);
    for (int32_t i = 0; i < total; ++i) {
        const int64_t dxc = int64_t(first + i) * 256 - centreColumn;
        // The distance from the centre, never 0 thanks to the + 1.
        const int64_t r = IntSqrtTimes16(uint64_t((dxc >> 4) * (dxc >> 4) + base));
        // The extra cell keeps the last pixel's dr and dtheta but uses its own distance and
        // direction from the centre.
        if (i < count) {
            dr = Scaled(radialScale, values[0][i]);
            if (angular)
                dtheta = Scaled(angularScale, values[1][i]);
        }
        const int64_t rr = r + dr;
        int64_t column, rowPosition;
        if (!angular) {
            int64_t ux, uy;
            // The same two ranges as in PolarPoint::SetUnitVector, truncating towards zero: dxc =
            // 768 and r = 1280 give 39321, about 0.6 in 16.16.
            if (r < 32768) {
                ux = dxc * 65536 / r;
                uy = dyc * 65536 / r;
            } else {
                ux = dxc * 4096 / (r >> 4);
                uy = dyc * 4096 / (r >> 4);
            }
            // The shifts by 2 and 14 together divide by 65536: rr = 1280 with ux = 39321 gives
            // 767, just under 3 pixels. A negative rr, where the shift exceeds the distance, takes
            // the other branch and lands on the opposite side of the centre.
            if (rr >= 0 && rr < 131072) {
                column = (((rr >> 2) * ux) >> 14) + centreColumn;
                rowPosition = (((rr >> 2) * uy) >> 14) + centreRow;
            } else {
                const double g = double(rr) / 65536.0;
                // The sum is formed in 64 bits because the truncated term may already sit at an
                // int32_t limit.
                column = SaturatingTrunc(double(ux) * g) + int64_t(centreColumn);
                rowPosition = SaturatingTrunc(double(uy) * g) + int64_t(centreRow);
            }
        } else {
            // Here the point is turned about the centre as well: dtheta is added in 1/256 degrees,
            // so 23040 is a quarter turn, and the position is rebuilt from the new angle and the
            // radius rr.
            const int32_t theta = FixedAtan2Degrees8(Wrapped(dyc), Wrapped(dxc));
            const int32_t turned = Wrapped(int64_t(theta) + dtheta);
            const int64_t sine = SineDegrees8(turned);
            const int64_t cosine = CosineDegrees8(turned);
            if (rr >= 0 && rr < 131072) {
                column = ((cosine * (rr >> 2)) >> 14) + centreColumn;
                rowPosition = ((sine * (rr >> 2)) >> 14) + centreRow;
            } else {
                const double g = double(rr) / 65536.0;
                column = centreColumn + int64_t(SaturatingTrunc(double(cosine) * g));
                rowPosition = centreRow + int64_t(SaturatingTrunc(double(sine) * g));
            }
        }
        cell[i] = MappedPoint{Wrapped(rowPosition), Wrapped(column)};
    }
}

VectorDisplacementMap::VectorDisplacementMap(Host* host, const PixWorld& destination,
                                             const DisplacementMapSettings& settings, const VectorMapSettings& vector)
    : DisplacementMap(host, destination, settings), m00(vector.m[0][0]), m01(vector.m[0][1]), m02(vector.m[0][2]),
      m10(vector.m[1][0]), m11(vector.m[1][1]), m12(vector.m[1][2]), scale0(vector.scales[0]),
      scale1(vector.scales[1]), scale2(vector.scales[2])
{
}

void VectorDisplacementMap::MapSpan(MappedPoint* cell, int32_t row, int32_t first, int32_t count, uint8_t extra)
{
    const int32_t v = row << 8;
    int32_t dx = 0, dy = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int64_t a = Scaled(scale0, values[0][i]);
        const int64_t b = Scaled(scale1, values[1][i]);
        const int64_t c3 = Scaled(scale2, values[2][i]);
        // The matrix entries are 16.16 factors, so 65536 means 1. With a = 256, b = 128, c3 = 0,
        // m00 = 65536 and m01 = 32768, dx is 320, or 1.25 pixels. Summing before the shift rounds
        // once instead of three times.
        dx = Wrapped((a * m00 + b * m01 + c3 * m02) >> 16);
        dy = Wrapped((a * m10 + b * m11 + c3 * m12) >> 16);
        cell[i] = MappedPoint{Wrapped(int64_t(v) + dy), Wrapped(int64_t(first + i) * 256 + dx)};
    }
    // As in the plain form, the closing column takes over the shift of the last pixel read.
    if (extra)
        cell[count] = MappedPoint{Wrapped(int64_t(v) + dy), Wrapped(int64_t(first + count) * 256 + dx)};
}
