// Distortion by the values of a second image, the map: for each row of a CoordinateMap, up to three
// channels of the map under the row become displacement values through per-map lookup tables, and
// the displaced 24.8 source position of every cell of the row's span is written. The plain form
// moves the column by map 0 and the row by map 1; the polar form moves the radius about a centre
// by map 0 and optionally the angle by map 1; the vector form combines three maps through a 2 x 3
// matrix. The coordinate map is then sampled like that of any distortion.
//
// The value buffers are shared by all rows of one map: one map prepares one row at a time.
#pragma once
#include "base/HostDependent.h"
#include "effects/shared/CoordinateMap.h"

#include <cstdint>

class PixWorld;

// Channel selectors: the table index of each map pixel, times the pixel's alpha.
enum : uint8_t {
    kMapRed = 0,
    kMapGreen = 1,
    kMapBlue = 2,
    kMapLuminance = 3,   // (150 G + 77 R + 29 B) >> 8
    kMapFull = 4,        // 255
    kMapFixedLevel = 5,  // the map's fixed level
    kMapZero = 6,        // 0
    // 7 and above: the value buffer is left as it is
};

struct DisplacementMapList {
    int32_t count = 0;  // maps in use, 0 .. 3
    uint8_t channels[3] = {};
};

// Implementer's choice of the explicit fields a displacement map is built from.
struct DisplacementMapSettings {
    const PixWorld* map = nullptr;  // the caller's; outlives the displacement map
    int32_t mapLeft = 0;            // image column and row of the map's first column and row
    int32_t mapTop = 0;
    DisplacementMapList list;
    uint8_t fieldRendering = 0;
    int32_t fixedLevel = 0;  // 0 .. 255
    int32_t columnScale = 0;  // plain form: displacement = (scale x value) >> 15
    int32_t rowScale = 0;
    uint8_t tiling = 0;       // 2: the map repeats in both directions
    int32_t tables[3][256] = {};
};

class DisplacementMap : public HostDependent {
public:
    // Implementer's choice: a coordinate map over the destination's grid (its rows + 1 by its
    // columns + 1), every row active over every column, and value buffers for the widest span.
    // Throws the memory exception when a buffer cannot be had and paramErr for a map without pixels,
    // more than three maps or a fixed level outside 0 .. 255.
    DisplacementMap(Host* host, const PixWorld& destination, const DisplacementMapSettings& settings);
    ~DisplacementMap() override;

    // The source positions of one coordinate-map row. Without tiling, rows outside the map become
    // inactive and the row's span is clipped to the map's columns (and the one after them).
    virtual void PrepareRow(int32_t row);
    // count cells from column first of the row, and one more with extra set, from value i of each
    // buffer for the i-th cell.
    virtual void MapSpan(MappedPoint* cell, int32_t row, int32_t first, int32_t count, uint8_t extra);

    void ConvertMapPixels(const uint32_t* pixels, int32_t* values, int32_t count, uint8_t channel,
                          const int32_t table[256]) const;
    void ReadTiledMapRow(int32_t row, int32_t first, int32_t* values, int32_t count, uint8_t channel,
                         const int32_t table[256]) const;

    CoordinateMap& Coordinates() const { return *coordinateMap; }

    const PixWorld* mapImage;
    int32_t mapWidth;
    int32_t mapHeight;
    int32_t mapLeft;
    int32_t mapTop;
    DisplacementMapList list;
    CoordinateMap* coordinateMap = nullptr;
    uint8_t fieldRendering;
    int32_t* values[3] = {};
    int32_t fixedLevel;
    int32_t columnScale;
    int32_t rowScale;
    uint8_t tiling;
    int32_t tables[3][256];

    DisplacementMap(const DisplacementMap&) = delete;
    DisplacementMap& operator=(const DisplacementMap&) = delete;

private:
    void FreeBuffers();
};

// Implementer's choice of the polar form's fields.
struct PolarMapSettings {
    int32_t centreRow = 0;  // 24.8
    int32_t centreColumn = 0;
    int32_t radialScale = 0;   // displacement = (scale x value) >> 15
    int32_t angularScale = 0;
    uint8_t angular = 0;       // map 1 turns the angle
};

class PolarDisplacementMap : public DisplacementMap {
public:
    PolarDisplacementMap(Host* host, const PixWorld& destination, const DisplacementMapSettings& settings,
                         const PolarMapSettings& polar);

    void MapSpan(MappedPoint* cell, int32_t row, int32_t first, int32_t count, uint8_t extra) override;

    int32_t centreRow;
    int32_t centreColumn;
    int32_t radialScale;
    int32_t angularScale;
    uint8_t angular;
};

// Implementer's choice of the vector form's fields.
struct VectorMapSettings {
    int32_t m[2][3] = {};  // 16.16: row 0 gives the column displacement, row 1 the row displacement
    int32_t scales[3] = {};
};

class VectorDisplacementMap : public DisplacementMap {
public:
    VectorDisplacementMap(Host* host, const PixWorld& destination, const DisplacementMapSettings& settings,
                          const VectorMapSettings& vector);

    void MapSpan(MappedPoint* cell, int32_t row, int32_t first, int32_t count, uint8_t extra) override;

    int32_t m00, m01, m02;
    int32_t m10, m11, m12;
    int32_t scale0, scale1, scale2;
};
