// The per-vertex mathematics of the sphere's geometry step: a vertex's hit point from the surface
// table, turned with the sphere's orientation, converted to latitude and longitude, and mapped
// through the wrap mode to a position in the source. The row routines decide which vertices are
// computed and which follow by symmetry; the edge-band pass recomputes the silhouette in float.
#include "mapping/SphereSupport.h"

#include "effects/shared/FixedPoint.h"
#include "imaging/FixedMath.h"
#include "imaging/LookupTables.h"
#include "shapes/Matrix4.h"
#include "shapes/Vector3.h"

#include <algorithm>
#include <cmath>

namespace {

const int32_t kDeg90 = 90 * 65536;
const int32_t kDeg180 = 180 * 65536;
const int32_t kDeg360 = 360 * 65536;

// A 24.8 coordinate times a 16.16 matrix entry.
inline int32_t FixedMulPoint(int32_t c, int32_t m)
{
    if (c > -(1 << 19) && c < (1 << 19))
        return (c * (m >> 4)) >> 12;
    return SaturatingTrunc(double(c) / 65536.0 * double(m));
}

// An angle (16.16 degrees) times a scale (16.16 source pixels per degree): 24.8 source pixels.
inline int32_t MapAngle(int32_t angle, int32_t scale)
{
    if (scale >= 0 && scale < 16384)
        return int32_t((int64_t(scale >> 4) * (angle >> 4)) >> 16);
    return SaturatingTrunc(double(angle) * (double(scale) / 16777216.0));
}

inline int32_t Wrap(int32_t x, int32_t period)
{
    return period > 0 ? WrapModulo(x, period) : x;
}

// Repeats mirrored: 0 .. P - 1 forwards, then back.
inline int32_t MirrorWrap(int32_t x, int32_t period)
{
    if (period <= 0)
        return x;
    int32_t h = WrapModulo(x, 2 * period);
    if (h >= period)
        h = 2 * period - h - 1;
    return h;
}

// The arc cosine of a 16.16 ratio in 16.16 degrees, from the degree table; the index is kept in
// the table for points beyond the sphere.
inline int32_t ArcCosDegrees(int32_t ratio)
{
    int32_t k = (ratio + 65536) >> 8;
    k = std::max<int32_t>(0, std::min<int32_t>(k, 512));
    const int32_t f = ratio & 0xff;
    const int32_t* t = gArcCosDegrees.items;
    return t[k] + (((t[k + 1] - t[k]) * f) >> 8);
}

}  // namespace

void SphereRotation::Apply(SurfacePoint& out, int32_t x, int32_t y, int32_t z) const
{
    const int32_t* m = fixed;
    out.x = FixedMulPoint(x, m[0]) + FixedMulPoint(y, m[3]) + FixedMulPoint(z, m[6]);
    out.y = FixedMulPoint(x, m[1]) + FixedMulPoint(y, m[4]) + FixedMulPoint(z, m[7]);
    out.z = FixedMulPoint(x, m[2]) + FixedMulPoint(y, m[5]) + FixedMulPoint(z, m[8]);
}

void SphereRotation::ApplySpinOnly(SurfacePoint& out, int32_t x, int32_t y, int32_t z) const
{
    const int32_t* m = fixed;
    out.x = FixedMulPoint(x, m[0]) + FixedMulPoint(z, m[6]);
    out.y = FixedMulPoint(x, m[1]) + FixedMulPoint(z, m[7]);
    out.z = y;
}

void SphereRotation::ApplyTumbleAround(SurfacePoint& out, int32_t x, int32_t y, int32_t z) const
{
    const int32_t* m = fixed;
    out.x = FixedMulPoint(y, m[3]) + FixedMulPoint(z, m[6]);
    out.y = x;
    out.z = FixedMulPoint(y, m[5]) + FixedMulPoint(z, m[8]);
}

void SphereRotation::ApplyTumble(SurfacePoint& out, int32_t x, int32_t y, int32_t z) const
{
    const int32_t* m = fixed;
    out.x = -x;
    out.y = FixedMulPoint(y, m[4]) + FixedMulPoint(z, m[7]);
    out.z = FixedMulPoint(y, m[5]) + FixedMulPoint(z, m[8]);
}

void SphereSupport::AnglesToSource(int32_t theta, int32_t phi, MappedPoint* cell) const
{
    int32_t v = MapAngle(theta - angleA16, pixelsPerDegreeY16);
    int32_t h;
    if (partialOpenWrap && (wrapMode == kWrapRepeat || wrapMode == kWrapMirror || wrapMode == kWrapTile)) {
        int32_t g = phi - kDeg90;
        while (g < -kDeg180)
            g += kDeg360;
        while (g > kDeg180)
            g -= kDeg360;
        h = sourceHalfWidth24 + MapAngle(g, pixelsPerDegreeX16);
    } else {
        h = MapAngle(phi - angleB16, pixelsPerDegreeX16);
    }
    if (!cropDiffers) {
        switch (wrapMode) {
        case kWrapRepeat:
            h = Wrap(h, sourceWidth24);
            break;
        case kWrapMirror:
            h = MirrorWrap(h, sourceWidth24);
            break;
        case kWrapTile:
            v = Wrap(v, sourceHeight24);
            h = Wrap(h, sourceWidth24);
            break;
        default:
            break;
        }
    } else {
        switch (wrapMode) {
        case kWrapRepeat:
            v += mapTop24;
            h = mapLeft24 + Wrap(h, cropWidth24);
            break;
        case kWrapMirror:
            v += mapTop24;
            h = mapLeft24 + MirrorWrap(h, cropWidth24);
            break;
        case kWrapTile:
            v = cropTop24 + Wrap(v, cropHeight24);
            h = cropLeft24 + Wrap(h, cropWidth24);
            break;
        default:
            v += mapTop24;
            h += mapLeft24;
            break;
        }
    }
    cell->v = v;
    cell->h = h;
}

void SphereSupport::AnglesOf(const SurfacePoint& turned, int32_t* theta, int32_t* phi) const
{
    *phi = kDeg180 - FixedAtan2(turned.y, turned.x);
    *theta = ArcCosDegrees(radiusDivisor.Divide(turned.z));
}

const SurfacePoint& SphereSupport::Entry(int32_t i, int32_t j) const
{
    // Offsets stay inside the table by its size; kept there for safety all the same.
    const int32_t last = tableSide - 1;
    i = std::max<int32_t>(0, std::min(i, last));
    j = std::max<int32_t>(0, std::min(j, i));
    return surfacePoints[i * tableSide + j];
}

void SphereSupport::ShadeInto(const SurfacePoint& p, int32_t row, int32_t col) const
{
    ShadePoint(p, lightGrid + ptrdiff_t(row) * meshColumns + col);
}

void SphereSupport::MapVertex(const SurfacePoint& p, int32_t row, int32_t col)
{
    if (shadingOn)
        ShadeInto(p, row, col);
    SurfacePoint turned;
    rotation->Apply(turned, p.x, p.y, p.z);
    int32_t theta, phi;
    AnglesOf(turned, &theta, &phi);
    AnglesToSource(theta, phi, mesh->Row(row) + col);
}

void SphereSupport::MapSpan(int32_t row, int32_t dy, int32_t first, int32_t left, int32_t right, int32_t last,
                            bool lower)
{
    const int32_t cx = centre.h;
    const int32_t sign = lower ? -1 : 1;
    int32_t col = first;
    // A: more columns than rows from the centre, left of it.
    for (const int32_t end = std::min(left - 1, last); col <= end; ++col) {
        const SurfacePoint& e = Entry(cx - col, dy);
        MapVertex(SurfacePoint{e.y, sign * e.x, e.z}, row, col);
    }
    // B: up to the centre column.
    for (const int32_t end = std::min(cx, last); col <= end; ++col) {
        const SurfacePoint& e = Entry(dy, cx - col);
        MapVertex(SurfacePoint{e.x, sign * e.y, e.z}, row, col);
    }
    // C: right of the centre, fewer columns than rows.
    for (const int32_t end = std::min(right, last); col <= end; ++col) {
        const SurfacePoint& e = Entry(dy, col - cx);
        MapVertex(SurfacePoint{-e.x, sign * e.y, e.z}, row, col);
    }
    // D: the rest.
    for (; col <= last; ++col) {
        const SurfacePoint& e = Entry(col - cx, dy);
        MapVertex(SurfacePoint{-e.y, sign * e.x, e.z}, row, col);
    }
}

void SphereSupport::MapSpanUpper(int32_t row, int32_t dy, int32_t first, int32_t left, int32_t right, int32_t last)
{
    MapSpan(row, dy, first, left, right, last, false);
}

void SphereSupport::MapSpanLower(int32_t row, int32_t dy, int32_t first, int32_t left, int32_t right, int32_t last)
{
    MapSpan(row, dy, first, left, right, last, true);
}

namespace {

// The hit point of a half-row column (col <= cx): segment A before `left`, else B.
inline SurfacePoint HalfRowPoint(const SphereSupport& s, int32_t dy, int32_t dx, bool beforeLeft)
{
    const SurfacePoint* t = s.surfacePoints;
    const int32_t n = s.tableSide;
    auto entry = [t, n](int32_t i, int32_t j) -> const SurfacePoint& {
        i = std::max<int32_t>(0, std::min(i, n - 1));
        j = std::max<int32_t>(0, std::min(j, i));
        return t[i * n + j];
    };
    if (beforeLeft) {
        const SurfacePoint& e = entry(dx, dy);
        return SurfacePoint{e.y, e.x, e.z};
    }
    return entry(dy, dx);
}

}  // namespace

void SphereSupport::MapHalfRowUnrotated(int32_t row, int32_t mirrorRow, int32_t dy, int32_t first, int32_t left)
{
    const int32_t cx = centre.h;
    const int32_t end = std::min(cx, lastColumn);
    MappedPoint* upper = mesh->Row(row);
    MappedPoint* lower = mesh->Row(mirrorRow);
    for (int32_t col = first; col <= end; ++col) {
        const int32_t mirror = 2 * cx - col;
        const SurfacePoint p = HalfRowPoint(*this, dy, cx - col, col < left);
        const SurfacePoint r = aroundMode ? SurfacePoint{p.z, p.x, p.y} : SurfacePoint{-p.x, p.z, p.y};
        const int32_t phi = kDeg180 - FixedAtan2(r.y, r.x);
        const int32_t theta = ArcCosDegrees(radiusDivisor.Divide(r.z));
        MappedPoint m;
        AnglesToSource(theta, phi, &m);
        upper[col] = m;
        // The rest by reflection of the source position.
        if (mirror != col)
            upper[mirror] = MappedPoint{m.v, sourceWidth24Last - m.h};
        if (mirrorRow != row) {
            lower[col] = MappedPoint{sourceHeight24Last - m.v, m.h};
            if (mirror != col)
                lower[mirror] = MappedPoint{sourceHeight24Last - m.v, sourceWidth24Last - m.h};
        }
        if (shadingOn) {
            ShadeInto(p, row, col);
            ShadeInto(SurfacePoint{-p.x, p.y, p.z}, row, mirror);
            ShadeInto(SurfacePoint{p.x, -p.y, p.z}, mirrorRow, col);
            ShadeInto(SurfacePoint{-p.x, -p.y, p.z}, mirrorRow, mirror);
        }
    }
}

void SphereSupport::MapHalfRowSpin(int32_t row, int32_t mirrorRow, int32_t dy, int32_t first, int32_t left)
{
    const int32_t cx = centre.h;
    const int32_t end = std::min(cx, lastColumn);
    MappedPoint* upper = mesh->Row(row);
    MappedPoint* lower = mesh->Row(mirrorRow);
    for (int32_t col = first; col <= end; ++col) {
        const int32_t mirror = 2 * cx - col;
        const SurfacePoint p = HalfRowPoint(*this, dy, cx - col, col < left);
        SurfacePoint turned;
        rotation->ApplySpinOnly(turned, p.x, p.y, p.z);
        int32_t theta, phi;
        AnglesOf(turned, &theta, &phi);
        MappedPoint m, mm;
        AnglesToSource(theta, phi, &m);
        AnglesToSource(theta, WrapModulo(spinBaseDouble16 - phi, kDeg360), &mm);
        upper[col] = m;
        if (mirror != col)
            upper[mirror] = mm;
        if (mirrorRow != row) {
            lower[col] = MappedPoint{sourceHeight24Last - m.v, m.h};
            if (mirror != col)
                lower[mirror] = MappedPoint{sourceHeight24Last - m.v, mm.h};
        }
        if (shadingOn) {
            ShadeInto(p, row, col);
            ShadeInto(SurfacePoint{-p.x, p.y, p.z}, row, mirror);
            ShadeInto(SurfacePoint{p.x, -p.y, p.z}, mirrorRow, col);
            ShadeInto(SurfacePoint{-p.x, -p.y, p.z}, mirrorRow, mirror);
        }
    }
}

void SphereSupport::MapHalfRowTumble(int32_t row, int32_t dy, int32_t first, int32_t left)
{
    const int32_t cx = centre.h;
    const int32_t end = std::min(cx, lastColumn);
    const bool below = row > centre.v;
    MappedPoint* cells = mesh->Row(row);
    for (int32_t col = first; col <= end; ++col) {
        const int32_t mirror = 2 * cx - col;
        SurfacePoint p = HalfRowPoint(*this, dy, cx - col, col < left);
        if (below)
            p.y = -p.y;
        SurfacePoint turned;
        if (aroundMode)
            rotation->ApplyTumbleAround(turned, p.x, p.y, p.z);
        else
            rotation->ApplyTumble(turned, p.x, p.y, p.z);
        int32_t theta, phi;
        AnglesOf(turned, &theta, &phi);
        AnglesToSource(theta, phi, cells + col);
        if (mirror != col)
            AnglesToSource(theta, WrapModulo(spinBaseDouble16 - phi, kDeg360), cells + mirror);
        if (shadingOn) {
            ShadeInto(p, row, col);
            ShadeInto(SurfacePoint{-p.x, p.y, p.z}, row, mirror);
        }
    }
}

void SphereSupport::MapMirroredRows(int32_t row, int32_t mirrorRow)
{
    const int32_t cy = centre.v, cx = centre.h;
    int32_t dy = std::abs(row - cy);
    if (fieldRendering)
        dy *= 2;
    const SphereRowSpan& span = rowSpans[row];
    const int32_t first = span.discLeft, last = span.discRight;
    const int32_t left = cx - dy, right = cx + dy;
    switch (symmetryClass) {
    case 0:
        MapHalfRowUnrotated(row, mirrorRow, dy, first, left);
        break;
    case 1:
        MapHalfRowSpin(row, mirrorRow, dy, first, left);
        break;
    case 2:
        MapHalfRowTumble(row, dy, first, left);
        if (mirrorRow != row)
            MapHalfRowTumble(mirrorRow, dy, first, left);
        break;
    default:
        MapSpanUpper(row, dy, first, left, right, last);
        if (mirrorRow != row)
            MapSpanLower(mirrorRow, dy, first, left, right, last);
        break;
    }
}

void SphereSupport::MapRowPair(int32_t rowAbove, int32_t rowBelow)
{
    const int32_t H = lastRowIndex, W = lastColumn;
    const int32_t cy = centre.v, cx = centre.h;
    const bool pair = rowAbove >= 0 && rowBelow <= H && rowAbove != rowBelow;
    if (rowAbove > H || rowBelow < 0)
        return;
    int32_t row = rowAbove;
    if (rowAbove < 0) {
        if (rowBelow > H)
            return;
        row = rowBelow;
    } else if (!pair && rowBelow > H) {
        row = rowAbove;
    }
    if (!rowSpans[row].interior)
        return;
    int32_t dy = std::abs(row - cy);
    if (fieldRendering)
        dy *= 2;
    const int32_t first = std::max<int32_t>(rowSpans[row].discLeft, 0);
    const int32_t last = std::min(rowSpans[row].discRight, W);
    const int32_t left = std::min(cx - dy, W + 1);
    const int32_t right = cx + dy;
    if (pair) {
        MapSpanUpper(rowAbove, dy, first, left, right, last);
        MapSpanLower(rowBelow, dy, first, left, right, last);
    } else if (row <= cy) {
        MapSpanUpper(row, dy, first, left, right, last);
    } else {
        MapSpanLower(row, dy, first, left, right, last);
    }
}

void SphereSupport::MapEdgeBands()
{
    const int32_t H = lastRowIndex, W = lastColumn;
    const int32_t cy = centre.v, cx = centre.h;
    const float b = sphereRadius;
    const float R = screenRadius;
    if (!(R > 0.0f) || !(b > 0.0f) || viewDistance == 0.0f)
        return;
    const float zs = b * b / viewDistance;
    const float pi = 3.1415927410125732f;
    const int32_t* T = gArcCosTable.value;
    for (int32_t r = cy;; --r) {
        const int32_t mr = 2 * cy - r;
        if (!(r >= 0 || mr <= H))
            break;
        const bool rIn = r >= 0 && r <= H;
        const bool mrIn = mr >= 0 && mr <= H;
        int32_t row = r;
        bool both = rIn && mrIn;
        if (!rIn) {
            both = false;
            if (!mrIn)
                continue;
            row = mr;
        }
        const SphereRowSpan& span = rowSpans[row];
        if (!span.visible && !span.needsVertices)
            continue;
        const int32_t last = (row >= firstRow && row <= lastRow) ? std::min(span.innerLeft, W) : std::min(cx, W);
        float dy = float(std::abs(row - cy));
        if (fieldRendering)
            dy *= 2.0f;
        for (int32_t col = span.outerLeft - 1; col <= last; ++col) {
            const int32_t dxi = cx - col;
            const int32_t mirror = cx + dxi;
            const float dx = float(dxi);
            const float dist = float(std::sqrt(double(dx * dx + dy * dy)));
            const float k = dist / R;
            float X = dx * k;
            float Y = float(cy - row) * k;
            if (fieldRendering)
                Y *= 2.0f;
            float Z = zs;
            const float s = b / float(std::sqrt(double(X * X + Y * Y + Z * Z)));
            X *= s;
            Y *= s;
            Z *= s;
            const bool mirrorOk = mirror <= W && mirror != cx && mirror >= 0;
            auto vertex = [&](int32_t vr, int32_t vc, float px, float py, float pz) {
                const SurfacePointF p{px, py, pz};
                if (shadingOn)
                    ShadePointF(p, lightGrid + ptrdiff_t(vr) * meshColumns + vc);
                Vector3 turned;
                viewMatrix->RotateVector(turned, Vector3(px, py, pz));
                const int32_t phi = SaturatingTrunc(
                    double((pi - VectorAngle(turned.y, turned.x)) * 57.2957763671875f) * 65536.0);
                const float u = turned.z / radiusMargin;
                const int32_t q = SaturatingTrunc(double((u + 1.0f) * 200.0f) * 65536.0);
                int32_t i = int32_t(int16_t(q >> 16));
                i = std::max<int32_t>(0, std::min<int32_t>(i, 400));
                const int32_t f = (q & 0xffff) >> 8;
                const int32_t thetaR = (f * T[i + 1] + (256 - f) * T[i]) >> 8;
                const int32_t theta =
                    SaturatingTrunc(double(float(thetaR) / 65536.0f * 57.2957763671875f) * 65536.0);
                AnglesToSource(theta, phi, mesh->Row(vr) + vc);
            };
            if (mirrorOk)
                vertex(row, mirror, -X, Y, Z);
            if (both) {
                if (col >= 0)
                    vertex(mr, col, X, -Y, Z);
                if (mirrorOk)
                    vertex(mr, mirror, -X, -Y, Z);
            }
            if (col >= 0)
                vertex(row, col, X, Y, Z);
        }
    }
}
