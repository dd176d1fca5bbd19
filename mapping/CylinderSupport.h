// The per-render state of one cylinder face: every parameter of the cylinder, its placement in the
// destination, the vertex mesh the geometry stage fills and the resample stage reads, the fixed-point
// source mapping and the tables the set-up stages fill. Failures show through `ok`.
#pragma once
#include "base/HostDependent.h"
#include "effects/shared/CoordinateMap.h"
#include "effects/lights/RowShading.h"
#include "imaging/PixWorld.h"
#include "port/MacTypes.h"

#include <atomic>
#include <cstdint>

class CylinderGeometryProcess;
class SampledPixWorld;
class ShadingModel;

// One column of an untilted cylinder: the surface point it sees and its source column.
struct CylinderColumn {
    int32_t x256;
    float x;         // across the axis, destination pixels, same sign as the column's distance
    int32_t depth256;
    float depth;     // towards the eye
    int32_t angle;   // 16.16 radians, -pi/2 .. pi/2
    int32_t sourceU; // 24.8
};

// Per-row outline tables of the cylinder beside the mesh's spans (rowFirst / rowLast / rowActive
// are the first and last mapped column and whether the row has content).
struct CylinderRowTables {
    explicit CylinderRowTables(int32_t rows);
    ~CylinderRowTables();
    CylinderRowTables(const CylinderRowTables&) = delete;
    CylinderRowTables& operator=(const CylinderRowTables&) = delete;

    int32_t* leftEdgeCol = nullptr;  // -1: no partly covered pixel
    int32_t* rightEdgeCol = nullptr;
    int32_t* leftEdge256 = nullptr;  // silhouette offsets from the axis, 24.8
    int32_t* rightEdge256 = nullptr;
    uint32_t* leftEdgeAlpha = nullptr;  // coverage in the low byte
    uint32_t* rightEdgeAlpha = nullptr;
    int32_t* mergedStart = nullptr;
    int32_t* mergedEnd = nullptr;
    float* leftX = nullptr;
    uint8_t* inRange = nullptr;
    bool ok = false;
};

class CylinderSupport : public HostDependent {
public:
    CylinderSupport(Host* host, SampledPixWorld* sampler, const Point& anchor, bool meshSampling,
                    PixWorld* source, PixWorld* destination, uint8_t tileMode, float tilt, float spin,
                    float size, float vScale, float perspective, float wrapAmount, bool insideView,
                    float vOffset, float ambient, float diffuse, float specular, uint32_t lightColour,
                    float lightX, float lightY, float lightZ, float shininess, uint8_t specularMode,
                    float centreOffsetH, float centreOffsetV, float cropLeft, float cropTop,
                    float cropRight, float cropBottom, bool compositeOver, uint16_t opacity, float rotation);
    ~CylinderSupport() override;
    CylinderSupport(const CylinderSupport&) = delete;
    CylinderSupport& operator=(const CylinderSupport&) = delete;

    // Radius, eye distance, source scales, tilt products, the per-distance coefficients and, for an
    // untilted cylinder, the column table.
    void PrepareProjection();
    void BuildColumnTable();
    // Cylinder angle (16.16) of a surface point of the given depth to the source column (24.8).
    int32_t AngleToSourceU(int32_t angle, int32_t depth256) const;
    // arcsin(x / radius) in 16.16 from the shared table, clamped to +-pi/2 at the rim.
    int32_t ArcSinOfX(int32_t x256) const;
    // The same, its division a multiply by a reciprocal found once for the radius (for many points).
    struct ArcSinDivisor {
        int32_t radius256 = 0;
        int32_t scale = 0;  // 0: the radius is past the banded ranges, so ArcSinOfX divides
        double inverse = 0;
    };
    ArcSinDivisor MakeArcSinDivisor() const;
    int32_t ArcSinOfX(int32_t x256, const ArcSinDivisor& divisor) const;

    // The rows a tilted cylinder reaches and its silhouette span on each of them, merged pairwise.
    void ComputeOutlineRows();
    void ClipRowsToCaps(int32_t* firstRow, int32_t* lastRow) const;
    void RaiseFirstRow(float h, int32_t* firstRow) const;
    void LowerLastRow(float h, int32_t* lastRow) const;

    // Lighting switches, the per-point shading table, the shading model and the row descriptor.
    void SetUpShading();

    // One mesh row of a tilted / an upright cylinder: its source points and shading entries.
    void MapTiltedLine(int32_t row, bool multiprocessor);
    void MapUntiltedLine(int32_t row);
    // sourceH (24.8) of the surface point {X, Y, Z} (24.8) whose angle about the axis is angle.
    void TiltedAngleToSourceU(int32_t* out, int32_t angle, const int32_t point[3]) const;
    // Whether the point {X, Y, Z} faces away from the eye (its angle is then measured from pi).
    bool SeenFromBehind(const int32_t point[3]) const;
    // sourceH (24.8) of a cylinder angle already turned for the side it is seen from.
    int32_t TiltedSourceU(int32_t angle) const;

    // The last stage: destination pixels from the mesh, the spans and the shading; nothing is
    // written once the render was aborted. False when the face was not drawn (aborted, or filled
    // black after a failure). With a prepared geometry stage the mesh rows are mapped in the same
    // batch, chunk by chunk.
    bool RunCylinderResample(PixWorld* destination, CylinderGeometryProcess* geometry = nullptr);
    // Transparent black into count pixels from row, unless the face is composited over.
    void ClearSpan(uint32_t* row, int32_t count) const;

    bool partialWrap = false;
    PixWorld* outputWorld = nullptr;
    CoordinateMap* mesh = nullptr;
    CylinderRowTables* rowTables = nullptr;
    LightCell* shadeRows = nullptr;
    size_t shadeCount = 0;  // cells of shadeRows
    const LightCell* shadeTable = nullptr;
    uint8_t meshEdgeMode = 0;
    uint8_t meshBoundsMode = 0;
    int32_t angleOffset = 0;
    int32_t uOrigin = 0;
    int32_t uTileOffset = 0;
    int32_t uScale = 0;
    int32_t uTileOrigin = 0;
    int32_t uTilePeriod = 0;
    int32_t vOrigin = 0;
    int32_t vOffset256 = 0;
    int32_t vStep4096 = 0;
    int32_t radius256 = 0;
    int32_t sinTilt16 = 0;
    int32_t cosTilt16 = 0;
    float sinTiltSq = 0, sinCosTilt = 0, eyeCosSq = 0, eyeExcess = 0;
    RowShading* rowShading = nullptr;
    ShadingModel* shadingModel = nullptr;
    int32_t meshRows = 0;
    CylinderColumn* columnTable = nullptr;
    float* linearCoeff = nullptr;
    float* tiltCoeff = nullptr;
    float* quadCoeff = nullptr;
    bool shadingOn = false;
    bool perPointShading = false;
    int32_t visibleFirstColumn = 0, visibleLastColumn = 0, leftEdge256 = 0, rightEdge256 = 0;
    float leftEdgeOffset = 0;
    float cropHeight = 0;
    float cropLeft = 0, cropTop = 0, cropRight = 0, cropBottom = 0;
    int32_t cropLeftInt = 0, cropTopInt = 0, cropRightInt = 0, cropBottomInt = 0;
    float cropRatio = 0;
    float cropExtent = 0;
    uint16_t opacity = 255;
    bool compositeOver = false;
    bool edgeInside = false;
    bool cylinderVisible = false;
    uint8_t edgeCoverage = 0;
    float rotation = 0;
    float cosTilt = 1, sinTilt = 0;
    float perspective = 0;
    float wrapAmount = 1;
    float radius = 0, radiusSquared = 0, eyeDistance = 0, eyeDistanceSquared = 0;
    bool ok = true;
    std::atomic<bool> aborted{false};  // sticky: once the host asks to stop, no row is mapped
    bool subPixel = false;
    SampledPixWorld* sampler = nullptr;
    int32_t centreRow = 0, centreColumn = 0;
    float fractionH = 0, fractionV = 0;
    PixWorld source;
    int32_t destWidth = 0;
    int32_t wrapExtent = 0;
    int32_t columns = 0;
    int32_t maxColumn = 0;
    float centreRowF = 0;
    float size = 1;
    float vScaleRows = 1;
    float tilt = 0;
    float vOffset = 0;
    float vOffsetRows = 0;
    float ambient = 0, diffuse = 0, specular = 0;
    uint32_t lightColour = 0;
    float lightX = 0, lightY = 0;
    float lightZ = 0, shininess = 0;
    uint8_t specularMode = 0;
    uint8_t tileMode = 0;
    bool tiled = false;
    bool meshSampling = false;
    bool fieldMode = false;
    bool insideView = false;
    int32_t workTop = 0, workLeft = 0;

    // Index of the per-distance coefficients for distance 0.
    int32_t coeffOrigin = 0;

private:
    bool MakeMesh(const PixWorld& over);
};

// v x s for a 16.16 factor s, by shifts while |v| is small.
int32_t FixedMul16(int32_t v, int32_t s);
// a x b for a 20.12 factor b, saturating at +-8388607.
int32_t FixedScaleSat(int32_t a, int32_t b);

// angle moved by whole periods into low .. high.
inline int32_t WrapAngle(int32_t angle, int32_t high, int32_t low, int32_t period)
{
    // Whole periods at once: the same result as stepping, without a loop bounded by the input. A
    // single period, the usual case, needs no division.
    if (angle < low) {
        const int64_t gap = int64_t(low) - angle;
        angle += period > 0 && gap <= period ? period : int32_t(((gap + period - 1) / period) * period);
    }
    if (angle > high) {
        const int64_t gap = int64_t(angle) - high;
        angle -= period > 0 && gap <= period ? period : int32_t(((gap + period - 1) / period) * period);
    }
    return angle;
}

namespace cylinder {
constexpr int32_t kPi = 205887;
constexpr int32_t kTwoPi = 411774;
constexpr int32_t kHalfPi = 102943;
constexpr float kDegToRad = 0.017453292f;
}  // namespace cylinder
