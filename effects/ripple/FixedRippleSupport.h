// Everything a ripple frame needs before any pixel is touched: the parameters in pixel units, four
// radial profiles (displacement and light per whole pixel of distance from the centre), cell tables
// over the part of the plane the case's symmetry requires (a quadrant when the ripple is circular
// or stretched along an axis, a half plane when it is stretched obliquely), the wave light, and the
// coordinate map that the ripple's row jobs fill from these tables.
#pragma once
#include "base/HostDependent.h"
#include "effects/shared/CoordinateMap.h"
#include "effects/shared/WaveLight.h"
#include "imaging/LookupTables.h"
#include "imaging/RippleRing.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CircularRippleCells;
class PixWorld;
class SampledPixWorld;
struct RippleParams;
struct WaveTable;

// Two int32 of a cell table: {radial shift, angular shift} or {distance, polar angle}.
struct RippleCell {
    int32_t first;
    int32_t second;
};

// rows x cols cells {radial shift (24.8 pixels), angular shift (24.8 degrees)}.
struct DisplacementTable {
    DisplacementTable(int32_t rows, int32_t cols);
    ~DisplacementTable();
    RippleCell* Row(int32_t i) { return cells + ptrdiff_t(i) * cols; }
    RippleCell* cells;
    int32_t rows;
    int32_t cols;
    uint8_t ok;
};

// rows x cols cells {distance (24.8 pixels), polar angle (24.8 degrees)} and, in the symmetric
// cases, the number of cells filled per row.
struct PolarTable {
    PolarTable(int32_t rows, int32_t cols);
    // Over the arrays of a CircularRippleCells, which outlive the table; nothing is freed.
    PolarTable(int32_t rows, int32_t cols, int32_t* rowLength, RippleCell* cells);
    ~PolarTable();
    RippleCell* Row(int32_t i) { return cells + ptrdiff_t(i) * cols; }
    int32_t* rowLength;
    RippleCell* cells;
    int32_t rows;
    int32_t cols;
    uint8_t ok;
    uint8_t owned = 1;
};

struct RippleCellSines;

// The two light values per cell of a stretched ripple.
struct LightCellTable {
    LightCellTable(int32_t rows, int32_t cols);
    ~LightCellTable();
    int32_t* first;
    int32_t* second;
    int32_t rows;
    int32_t cols;
    uint8_t ok;
};

// Polar {distance 24.8, angle degrees x 256} to the offsets {a = distance sin, b = distance cos}.
MappedPoint PolarToOffset(int32_t distance, int64_t angle);
// The sines PolarToOffset takes for the angles theta and the half turn less theta (24.8 degrees).
RippleCellSines CellSines(int32_t theta);

class FixedRippleSupport : public HostDependent {
public:
    // centreRow and centreColumn in pixels (not rounded); parameters already in pixel units;
    // degreesPerPixel = 180 / wave width. The sine and arc-tangent tables must be built. Test ok
    // (false: nothing may be used) and, after the ripple process, aborted.
    FixedRippleSupport(Host* host, const SampledPixWorld* sampler, float centreRow, float centreColumn,
                       const PixWorld* source, const RippleParams& parameters, const WaveTable& waveTable,
                       float degreesPerPixel);
    ~FixedRippleSupport() override;

    void BuildRadialProfiles();
    // Rows are independent: with the host's pool they are cut into one run per share when that
    // pays. Sets aborted when the host asks the render to stop.
    void BuildCellTables();
    // The cell tables' rows first up to (not including) end; false once stop is set. With a host,
    // that host is polled every 64 rows and stop set when it asks the render to stop.
    bool BuildCellRows(int32_t first, int32_t end, Host* poll, std::atomic<bool>& stop);
    // The light map of the source's grid size; rows inactive, values not cleared.
    void CreateLightMap();

    // Map rows of table row i: up = centerRow - i, down = centerRow + 1 + i.
    void MapRowPair(int32_t i, int32_t up, int32_t down);
    void MapUpperRow(int32_t i, int32_t up);
    void MapLowerRow(int32_t i, int32_t down);
    void MapRowPairOblique(int32_t i, int32_t up, int32_t down);
    void MapUpperRowOblique(int32_t i, int32_t up);
    void MapLowerRowOblique(int32_t i, int32_t down);
    void LightRowPair(int32_t i, int32_t up, int32_t down);
    void LightUpperRow(int32_t i, int32_t up);
    void LightLowerRow(int32_t i, int32_t down);
    void LightRowPairStretched(int32_t i, int32_t up, int32_t down);
    void LightUpperRowStretched(int32_t i, int32_t up);
    void LightLowerRowStretched(int32_t i, int32_t down);
    // The oblique light rows answer which grid rows they wrote: 1 the upper, 2 the lower.
    uint8_t LightRowPairOblique(int32_t i, int32_t up, int32_t down);
    uint8_t LightUpperRowOblique(int32_t i, int32_t up);
    uint8_t LightLowerRowOblique(int32_t i, int32_t down);

    IntBuffer radialShift, angularShift, frontLight, backLight;
    int32_t profileLength = 0;
    int16_t centerRow = 0;
    int16_t centerColumn = 0;
    int32_t centerRow24 = 0;
    int32_t centerColumn24 = 0;
    const PixWorld* source;
    float insideRadius, falloff, height, angularHeight, degreesPerPixel, radius, stretch;
    int32_t angle = 0;  // whole degrees 0..359
    float phase;
    uint8_t twirl;
    std::unique_ptr<DisplacementTable> displacementTable;  // the stretched cases only
    std::unique_ptr<PolarTable> polarTable;
    std::unique_ptr<LightCellTable> lightCells;
    std::unique_ptr<CoordinateMap> coordinateMap;
    std::unique_ptr<RippleRing> ring;
    // The circular case's polar cells: a kept set, or one this support builds (and then keeps).
    std::shared_ptr<const CircularRippleCells> circularCells;
    std::shared_ptr<CircularRippleCells> buildingCells;
    const RippleCellSines* cellSines = nullptr;  // rows x cols, with circularCells
    const WaveTable& waveTable;
    uint8_t aborted = 0;
    uint8_t ok = 0;
    int32_t W = 0;
    int32_t H = 0;
    float twirlScale = 0;
    float twirlGrowth = 0;
    int32_t widthMinusCentre = 0;  // W - centerColumn
    int32_t widthPlusCentre = 0;   // W + centerColumn
    int32_t cols = 0;
    int32_t rows = 0;
    uint8_t symmetric = 0;
    uint8_t stretched = 0;
    float effectiveRadius = 0;
    uint8_t fieldMode = 0;
    std::unique_ptr<LightMap> lightMap;
    std::unique_ptr<WaveLight> waveLight;
    uint8_t hasDisplacement = 0;
    uint8_t hasLight = 0;
    uint8_t angularFlat = 0;  // the angular profile is zero throughout: no cell turns

    FixedRippleSupport(const FixedRippleSupport&) = delete;
    FixedRippleSupport& operator=(const FixedRippleSupport&) = delete;

private:
    // Converts the twirl's angular displacement in pixels at distance r into degrees.
    float TwirlDegrees(float angular, float r) const;
    // The stretched cases' cell at (x, y) into table cell (i, k).
    void ComputeStretchedCell(int32_t i, int32_t k, float x, float y, bool oblique);
    // The four (two) map cells of one table cell and the light value at an angle.
    int32_t LightValue(int32_t front, int32_t back, int32_t angle) const;
    void MapQuarterCells(int32_t i, int32_t up, int32_t down, bool upper, bool lower);
    void LightQuarterCells(int32_t i, int32_t up, int32_t down, bool upper, bool lower, bool fromCells);
    bool ObliqueSpan(int32_t i, bool upper, int32_t* first, int32_t* last) const;
    void MapObliqueCells(int32_t i, int32_t up, int32_t down, bool upper, bool lower);
    uint8_t LightObliqueCells(int32_t i, int32_t up, int32_t down, bool upper, bool lower);
};
