// The per-pass record of the sphere mapping. The sphere's render core builds one for every pass
// it draws (the inside with the back image, then the outside with the front image), runs the
// geometry step (RunSphereGeometry: the mesh of source positions and the light grid) and the
// resample step (RunSphereResample: the destination rows), then destroys it. The record holds
// every constant the two steps share, in float and in fixed point (positions 24.8, angles 16.16
// degrees), the tables it owns, the sphere's rotation and the rows the sphere's disc covers.
//
// The view frame is centred on the sphere: x grows towards the left of the destination, y
// upwards, z towards the eye; lengths are destination pixels.
#pragma once
#include "base/HostDependent.h"
#include "effects/shared/CoordinateMap.h"
#include "effects/shared/FixedPoint.h"
#include "effects/lights/RowShading.h"
#include "port/MacTypes.h"

#include <atomic>
#include <cstdint>

class Matrix4;
class PixWorld;
class SampledPixWorld;

// Where the ray of one vertex offset meets the sphere, relative to its centre, 24.8.
struct SurfacePoint {
    int32_t x;
    int32_t y;
    int32_t z;
};

// A point on the sphere in float pixels (the edge-band pass).
struct SurfacePointF {
    float x;
    float y;
    float z;
};

// The sphere's orientation: a 3 x 3 matrix in rows (row-vector convention, out = x row0 + y row1 +
// z row2), and the same entries in 16.16.
class SphereRotation {
public:
    // Turned about x, then y, then z, each in degrees.
    SphereRotation(float x, float y, float z);

    void SetIdentity();
    void RotateX(float degrees);
    void RotateY(float degrees);
    void RotateZ(float degrees);
    void UpdateFixed();

    // A 24.8 point turned; the shortened forms skip the products that are 0 or 1 in their class.
    void Apply(SurfacePoint& out, int32_t x, int32_t y, int32_t z) const;
    void ApplySpinOnly(SurfacePoint& out, int32_t x, int32_t y, int32_t z) const;
    void ApplyTumbleAround(SurfacePoint& out, int32_t x, int32_t y, int32_t z) const;
    void ApplyTumble(SurfacePoint& out, int32_t x, int32_t y, int32_t z) const;

    float matrix[9];
    int32_t fixed[9];
};

// The part of one destination row the sphere's disc covers.
struct SphereRowSpan {
    uint8_t visible;
    uint8_t needsVertices;  // best quality: this row's mesh vertices are needed
    uint8_t interior;       // the row crosses the disc
    int32_t outerLeft;      // draft quality: drawn from outerLeft to outerRight inclusive
    int32_t innerLeft;
    int32_t innerRight;
    int32_t outerRight;
    int32_t discLeft;  // first and last column inside the disc on the row's centre line
    int32_t discRight;
    uint8_t meshTwoBands;  // best quality: separate left and right edge bands
    int32_t meshFirst;     // best quality: drawn over [meshFirst, meshEnd)
    int32_t meshLeftEnd;
    int32_t meshRightStart;
    int32_t meshEnd;
};

// a / b in 16.16 by the fixed-point divide's bands for a divisor fixed for a whole pass: the same
// quotients, without a 64-bit division per vertex.
class FixedDivisor {
public:
    void Set(int32_t divisor);
    int32_t Divide(int32_t a) const;
    // Divide(a) is trunc(a 2^shift / divisor), held to int32, unless this is false (the quotient
    // then formed in floating point): for callers that divide several numbers at once.
    bool Band(int32_t* divisor, int32_t* shift) const
    {
        *divisor = mBandDivisor;
        *shift = mShift;
        return !mFloat;
    }

private:
    int32_t mDivisor = 1;
    int32_t mShift = 16;        // the numerator's scale, 2^shift
    bool mFloat = false;        // the band computed in floating point
    int32_t mBandDivisor = 1;
    TruncatingDivider mBand;
};

// The specular highlight's fall-off, 16.16, indexed by 100 x the cosine.
struct SpecularCurve {
    int32_t entry[110];
};

class SphereSupport : public HostDependent {
public:
    enum : uint8_t { kWrapAround = 0, kWrapRepeat = 1, kWrapMirror = 2, kWrapOnce = 3, kWrapTile = 4 };

    // Arguments in the order the render core passes them; `ok` tells whether the record is usable.
    // centre: {v = H/2, h = W/2}. Percentages for ambient, diffuse and specular; tumble, rotate and
    // spin in degrees; the crop in source pixels.
    SphereSupport(Host* host, SampledPixWorld* sampler, float sphereRadius, float viewDistance, int32_t destHeight,
                  int32_t destWidth, int32_t sourceHeight, int32_t sourceWidth, float screenRadius, uint8_t backPass,
                  Point imageCentre, uint8_t bestQuality, float wrapFraction, float angleA, float angleB,
                  float verticalScale, float horizontalScale, uint8_t wrapMode, uint8_t samplerMode, PixWorld* source,
                  float tumble, float rotate, float spin, float ambient, float diffuse, float specular,
                  uint32_t lightColour, float lightX, float lightY, float lightZ, float falloffExponent,
                  uint8_t specularMode, float offsetX, float offsetY, float stretch, float cropLeft, float cropTop,
                  float cropRight, float cropBottom, int32_t unused40, PixWorld* destination, uint8_t composite,
                  int32_t opacity, uint8_t tablesOnly, int32_t unused45);
    ~SphereSupport() override;

    // firstRow, lastRow and the row spans, from the centre and screenRadiusSquared.
    void BuildRowSpans();

    // The surface table (tableSide as set): false when memory ran out (the alert shown) or the
    // host asked to stop (aborted set), the table then freed. Its rows are independent: with the
    // host's pool they are cut into one run per share when that pays.
    bool BuildSurfaceTable();
    // The table's rows first up to (not including) end; false once stop is set. With a host, that
    // host is polled every 64 rows and stop set when it asks the render to stop.
    bool BuildSurfaceRows(int32_t first, int32_t end, Host* poll, std::atomic<bool>& stop);
    // The geometry step: the mesh and the light grid. False when memory ran out or the host asked
    // to stop while the surface table was built.
    bool RunSphereGeometry();
    // The resample step into `image` (the destination or a sub-pixel shifter's image); nothing once
    // the host has asked to stop.
    void RunSphereResample(Host* host, PixWorld* image);

    // Diffuse and specular light of a sphere point (24.8, or float pixels) into its cell.
    void ShadePoint(const SurfacePoint& point, LightCell* cell) const;
    void ShadePointF(const SurfacePointF& point, LightCell* cell) const;
    // ShadePoint for count points into count cells in a row.
    void ShadePoints(const SurfacePoint* points, LightCell* cells, int32_t count) const;
    // Once the row spans are built, on rows [firstRow, endRow): 0 in every light cell the resample
    // step reads, so that a cell the geometry step leaves is dark. The rest of the (recycled) grid
    // is never read.
    void ClearDrawnLightCells(int32_t firstRow, int32_t endRow);
    // Once the row spans are built, on mesh rows [firstRow, endRow): 0 in every mesh vertex the
    // resample step reads, so that a vertex the geometry step leaves maps to the source's corner.
    // The rest of the (recycled) mesh is never read.
    void ClearReadMeshCells(int32_t firstRow, int32_t endRow);
    // Both clears over every row, on the host's pool when it pays: rows are cleared alone.
    void ClearReadCells();

    // One mesh vertex from the sphere angles theta (latitude) and phi (longitude), 16.16 degrees.
    void AnglesToSource(int32_t theta, int32_t phi, MappedPoint* cell) const;
    // The source position of the vertex whose hit point is p (the sphere's turn still to come).
    void MapVertex(const SurfacePoint& p, MappedPoint* cell) const;
    // MapVertex for count points into count cells.
    void MapVertices(const SurfacePoint* points, MappedPoint* cells, int32_t count) const;
    void MapSpanUpper(int32_t row, int32_t dy, int32_t first, int32_t left, int32_t right, int32_t last);
    void MapSpanLower(int32_t row, int32_t dy, int32_t first, int32_t left, int32_t right, int32_t last);
    void MapHalfRowUnrotated(int32_t row, int32_t mirrorRow, int32_t dy, int32_t first, int32_t left);
    void MapHalfRowSpin(int32_t row, int32_t mirrorRow, int32_t dy, int32_t first, int32_t left);
    void MapHalfRowTumble(int32_t row, int32_t dy, int32_t first, int32_t left);
    void MapMirroredRows(int32_t row, int32_t mirrorRow);
    void MapRowPair(int32_t rowAbove, int32_t rowBelow);
    // The cells the mesh's lines leave to the edge bands: their lines in pieces on the pool when
    // that pays, each line by MapEdgeLine.
    void MapEdgeBands();
    // The edge cells of row r and of its mirror row below the centre.
    void MapEdgeLine(int32_t r) const;

    // Clear colour over count pixels unless compositing.
    void FillBackground(uint32_t* row, int32_t count) const;
    // How much of destination pixel (y, x) the disc covers, 0..255.
    uint8_t EdgeCoverage(int32_t y, int32_t x) const;

    uint8_t partialWrap = 0;
    uint8_t partialOpenWrap = 0;
    uint8_t lightingOn = 0;
    uint8_t shadingOn = 0;
    CoordinateMap* mesh = nullptr;
    SampledPixWorld* sampler = nullptr;
    LightCell* lightGrid = nullptr;  // (W + 1) x (H + 1), only with lightingOn; see ClearDrawnLightCells
    RowShading* light = nullptr;     // only with lightingOn
    float cropWidth = 0, cropHeight = 0;
    float cropLeft = 0, cropTop = 0, cropRight = 0, cropBottom = 0;
    float mapLeft = 0, mapTop = 0;
    int32_t cropTopInt = 0, cropLeftInt = 0, cropBottomInt = 0, cropRightInt = 0;
    int32_t cropLeft24 = 0, cropTop24 = 0, cropRight24 = 0, cropBottom24 = 0, mapLeft24 = 0, mapTop24 = 0;
    int32_t sourceWidth24 = 0, sourceHalfWidth24 = 0, sourceHeight24 = 0;
    int32_t sourceWidth24Last = 0, sourceHeight24Last = 0, cropRight24Last = 0, cropBottom24Last = 0;
    int32_t radius24 = 0;
    int32_t cropWidth24 = 0, cropHeight24 = 0;
    int32_t cropRowSum24 = 0, cropColumnSum24 = 0;
    SphereRowSpan* rowSpans = nullptr;  // H + 1
    uint8_t composite = 0;
    int32_t opacity = 255;
    uint8_t centredMode = 0;
    uint8_t subPixelCentre = 0;
    Point imageCentre = {0, 0};
    Point imageCentre2 = {0, 0};
    Point centre = {0, 0};  // {cy, cx}
    float centreY = 0, centreX = 0;
    int32_t mirrorFirstColumn = 0, mirrorLastColumn = 0;
    uint8_t specularMode = 0;
    SpecularCurve* specularCurve = nullptr;
    float centreFractionX = 0, centreFractionY = 0;
    float offsetX = 0, offsetY = 0, stretch = 1;
    uint8_t cropDiffers = 0;
    int32_t cropAngleX16 = 0, cropAngleY16 = 0;
    int32_t pixelsPerDegreeY16 = 0, pixelsPerDegreeX16 = 0;
    int32_t spinBase16 = 0, spinBaseDouble16 = 0;
    float pixelsPerRadianY = 0, pixelsPerRadianX = 0;
    uint8_t cropEmpty = 0;
    float lightX = 0, lightY = 0, lightZ = 0;
    int32_t ambientLevel = 0, diffuseLevel = 0, specularLevel = 0;
    uint32_t lightColour = 0;
    float lightVector[3] = {0, 0, 0};
    float viewVector[3] = {0, 0, 0};
    float lightVectorLength = 0, viewVectorLength = 0;
    float falloffExponent = 0;
    float cropAngleX = 0, cropAngleY = 0;
    int32_t meshColumns = 0, meshRows = 0;
    int32_t destWidth = 0, destHeight = 0;
    int32_t sourceWidth = 0, sourceHeight = 0;
    float sphereRadius = 0, radiusMargin = 0;
    float viewDistance = 0;
    float screenRadius = 0;
    uint8_t fieldRendering = 0;
    uint8_t backPass = 0;
    Matrix4* viewMatrix = nullptr;
    SphereRotation* rotation = nullptr;
    uint8_t bestQuality = 0;
    int32_t firstRow = 0, lastRow = -1;
    float screenRadiusSquared = 0;
    float wrapFraction = 1;
    float angleA = 0, angleB = 0;
    int32_t angleA16 = 0, angleB16 = 0;
    uint8_t wrapMode = 0;
    uint8_t openWrap = 0;
    uint8_t samplerMode = 0;
    PixWorld* source = nullptr;
    PixWorld* destination = nullptr;
    int32_t lastColumn = 0, lastRowIndex = 0;
    uint8_t fullWrap = 0;
    uint8_t ok = 0;
    std::atomic<uint8_t> aborted{0};  // set by the geometry step when the host asks to stop
    uint8_t symmetryClass = 4;        // 0 none, 1 spin only, 2 tumble only, 3 rotate only, 4 any
    int32_t tableSide = 0, tableEntries = 0;
    SurfacePoint* surfacePoints = nullptr;  // the geometry step's, while it runs
    uint8_t aroundMode = 0;
    float spinBase = 0, spinBaseDouble = 0;
    FixedDivisor radiusDivisor;  // by radius24

    SphereSupport(const SphereSupport&) = delete;
    SphereSupport& operator=(const SphereSupport&) = delete;

private:
    void AnglesOf(const SurfacePoint& turned, int32_t* theta, int32_t* phi) const;
    void MapSpan(int32_t row, int32_t dy, int32_t first, int32_t left, int32_t right, int32_t last, bool lower);
    void ShadeInto(const SurfacePoint& p, int32_t row, int32_t col) const;
};
