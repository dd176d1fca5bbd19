// Angle criterion set-up: the boundary rays are cast once per row line so that rows can be split
// into whole runs, and directions are computed only where a run needs them.
#include <cmath>

#include "imaging/KernelArrays.h"
#include "imaging/PixelChooser.h"

namespace {

// Brings an angle into -180..180 by whole turns, so that its sign tells the half it points into:
// negative above the centre, positive below. 270 becomes -90. Both ends stay as they are, so left
// can come out as 180 or as -180.
inline float NormalizeDegrees(float a)
{
    if (a < -180.0f) {
        while (a < -180.0f)
            a += 360.0f;
    } else {
        while (a > 180.0f)
            a -= 360.0f;
    }
    return a;
}

inline int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }

// Pixel (c, r) is the square [c, c + 1] x [r, r + 1]; (px, py) the centre relative to its corner.
// Area of the part where s * (dx (Y - py) - dy (X - px)) >= 0.
double ChosenArea(double px, double py, double dx, double dy, double s)
{
    auto f = [=](double X, double Y) { return s * (dx * (Y - py) - dy * (X - px)); };
    double in[8][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    double out[8][2];
    int n = 4, m = 0;
    // Walks the four sides once, keeping chosen corners and adding a point where a side crosses
    // the line. A square cut by one line leaves at most five points, so out has room.
    for (int i = 0; i < n; ++i) {
        const double* p = in[i];
        const double* q = in[(i + 1) % n];
        const double fp = f(p[0], p[1]), fq = f(q[0], q[1]);
        if (fp >= 0.0) {
            out[m][0] = p[0];
            out[m][1] = p[1];
            ++m;
        }
        if ((fp >= 0.0) != (fq >= 0.0)) {
            // One end is at least 0 and the other below 0, so the divisor cannot be 0. An end
            // exactly on the line repeats its corner, which adds no area.
            const double t = fp / (fp - fq);
            out[m][0] = p[0] + (q[0] - p[0]) * t;
            out[m][1] = p[1] + (q[1] - p[1]) * t;
            ++m;
        }
    }
    double twice = 0.0;
    for (int i = 0; i < m; ++i) {
        const double* p = out[i];
        const double* q = out[(i + 1) % m];
        twice += p[0] * q[1] - q[0] * p[1];
    }
    return std::fabs(twice) * 0.5;
}

}  // namespace

// Stores the boundary directions that exist, smallest first, because the crossing loops in
// SetUpAngle stop at the first one of the wrong sign. A full turn has no hard edges and a range
// without a core no inner soft edges, so the count is 4, 2 or 0. The normalised angles and both
// flags must be set before.
void PixelChooser::SortAngleBoundaries()
{
    float candidates[4];
    int32_t n = 0;
    if (!fullCircle) {
        candidates[n++] = loNorm;
        candidates[n++] = hiNorm;
    }
    if (!noCore) {
        candidates[n++] = loSoftNorm;
        candidates[n++] = hiSoftNorm;
    }
    angleBoundaryCount = n;
    uint8_t used[4] = {0, 0, 0, 0};
    for (int32_t i = 0; i < n; ++i)
        angleBoundaries[i] = TakeSmallestRemaining(candidates, used, n);
}

// Turns the range into classes, span kinds and boundary lists for each half, then fills one record
// per row line. It reads lowF, highF, midF, spanF and softF, so SetUpShape has to run first. Half
// 0 lies above the centre, half 1 below.
void PixelChooser::SetUpAngle()
{
    loNorm = NormalizeDegrees(lowF);
    hiNorm = NormalizeDegrees(highF);
    loSoftNorm = NormalizeDegrees(lowF + softF);
    hiSoftNorm = NormalizeDegrees(highF - softF);
    const float m = NormalizeDegrees(midF);
    hiNorm256 = int32_t(hiNorm * 256.0f);
    loNorm256 = int32_t(loNorm * 256.0f);
    fullCircle = spanF >= 360.0f;
    // Soft bands that together exceed the range leave no part at full weight: a span of 10 with
    // softF 6 gives -2.
    noCore = spanF - 2.0f * softF < 0.0f;
    SortAngleBoundaries();

    // A half is wholly outside when the range fits into the other one: 30 to 120 gives 30 + 90 <
    // 180, so nothing above the centre is chosen.
    halfOut[0] = loNorm >= 0.0f && loNorm + spanF < 180.0f;
    halfOut[1] = hiNorm <= 0.0f && hiNorm - spanF > -180.0f;
    // A half is wholly inside when the unchosen gap and both soft bands lie in the other one: 120
    // to 420 with softF 5 gives edges 120 and 60, soft edges 125 and 55 and a span of 300 > 185.
    halfIn[0] = loNorm > 0.0f && loSoftNorm > 0.0f && hiSoftNorm > 0.0f && hiSoftNorm < loSoftNorm && hiNorm > 0.0f &&
                spanF > 180.0f + softF;
    halfIn[1] = loNorm < 0.0f && loSoftNorm < 0.0f && hiNorm < 0.0f && hiSoftNorm < 0.0f && hiSoftNorm < loSoftNorm &&
                spanF > 180.0f + softF;
    halfSoft[0] = halfSoft[1] = 0;
    if (fullCircle && noCore) {
        halfSoft[0] = halfSoft[1] = 1;
    } else {
        if (!halfOut[0] && !halfIn[0]) {
            if (noCore)
                halfSoft[0] = loNorm >= 0.0f && loNorm + spanF > 360.0f;
            else if (fullCircle)
                halfSoft[0] = loSoftNorm >= 0.0f && hiSoftNorm > 0.0f;
            else
                halfSoft[0] = m > 0.0f && loSoftNorm > 0.0f && hiSoftNorm > 0.0f && loNorm >= 0.0f && hiNorm > 0.0f;
        }
        if (!halfOut[1] && !halfIn[1]) {
            if (noCore)
                halfSoft[1] = loNorm <= 0.0f && loNorm + spanF > 180.0f;
            else if (fullCircle)
                halfSoft[1] = loSoftNorm <= 0.0f && hiSoftNorm < 0.0f;
            else
                halfSoft[1] = m <= 0.0f && loSoftNorm < 0.0f && hiSoftNorm < 0.0f && loNorm < 0.0f && hiNorm < 0.0f;
        }
    }

    // Classes of the two horizontal directions.
    uint8_t left, right;
    // A normalised high above low means that the range does not cross 180. If it does, the order
    // of the soft edges tells whether 180 falls into a band: 170 to 250 with softF 20 gives -170
    // and -130, hence soft.
    if (hiNorm > loNorm && !fullCircle)
        left = kAngleOut;
    else if (hiSoftNorm > loSoftNorm || noCore)
        left = kAngleSoft;
    else
        left = kAngleIn;
    if (!fullCircle && ((loNorm < hiNorm && hiNorm <= 0.0f) || (0.0f <= loNorm && loNorm < hiNorm) ||
                        (hiNorm <= 0.0f && 0.0f <= loNorm)))
        right = kAngleOut;
    else if ((loSoftNorm <= 0.0f && 0.0f <= hiSoftNorm) || (0.0f <= hiSoftNorm && hiSoftNorm <= loSoftNorm) ||
             (hiSoftNorm <= loSoftNorm && loSoftNorm <= 0.0f))
        right = kAngleIn;
    else
        right = kAngleSoft;

    for (int h = 0; h < 2; ++h) {
        angleSpanCount[h] = 0;
        if (halfOut[h] || halfIn[h] || halfSoft[h])
            continue;
        const bool lower = h == 1;
        const bool edgesHere = ((loNorm > 0.0f) == lower) && ((hiNorm > 0.0f) == lower);
        const bool softEdgesHere = ((loSoftNorm > 0.0f) == lower) && ((hiSoftNorm > 0.0f) == lower);
        // k0 belongs to crossings 0 and 1 of this half's list, k1 to crossings 2 and 3, so these
        // choices and the lists built below must change together. k1 = 0 means a single span.
        uint8_t k0 = 0, k1 = 0;
        auto kinds = [&k0, &k1](uint8_t first, uint8_t second) {
            k0 = first;
            k1 = second;
        };
        if (left == kAngleIn) {
            if (right == kAngleIn)
                fullCircle ? kinds(8, 0) : kinds(2, 1);
            else if (right == kAngleOut)
                kinds(2, 0);
            else
                (edgesHere && !fullCircle) ? kinds(2, 3) : kinds(4, 0);
        } else if (left == kAngleOut) {
            if (right == kAngleIn)
                kinds(1, 0);
            else if (right == kAngleOut)
                noCore ? kinds(7, 0) : kinds(1, 2);
            else
                (softEdgesHere && !noCore) ? kinds(1, 4) : kinds(3, 0);
        } else {
            if (right == kAngleIn)
                (edgesHere && !fullCircle) ? kinds(5, 1) : kinds(6, 0);
            else if (right == kAngleOut)
                (softEdgesHere && !noCore) ? kinds(6, 2) : kinds(5, 0);
            else if (!noCore && (loNorm > 0.0f) != lower)
                kinds(6, 4);
            else
                kinds(5, 3);
        }
        angleSpanKinds[h][0] = k0;
        angleSpanKinds[h][1] = k1;
        angleSpanCount[h] = k1 != 0 ? 2 : 1;
    }

    angleCrossingCount[0] = angleCrossingCount[1] = 0;
    if (angleBoundaryCount > 0) {
        int32_t n = 0;
        // Both lists run from left to right along a row line: from -180 up to 0 above the centre,
        // from 180 down to 0 below it. Where a horizontal direction is soft, no ray closes the
        // soft part on that side, so the direction itself is entered.
        if (left == kAngleSoft)
            angleCrossings[0][n++] = -180.0f;
        for (int32_t i = 0; i < angleBoundaryCount && angleBoundaries[i] <= 0.0f; ++i)
            angleCrossings[0][n++] = angleBoundaries[i];
        if (right == kAngleSoft)
            angleCrossings[0][n++] = 0.0f;
        angleCrossingCount[0] = n;
        n = 0;
        if (left == kAngleSoft)
            angleCrossings[1][n++] = 180.0f;
        for (int32_t i = angleBoundaryCount - 1; i >= 0 && angleBoundaries[i] >= 0.0f; --i)
            angleCrossings[1][n++] = angleBoundaries[i];
        if (right == kAngleSoft)
            angleCrossings[1][n++] = 0.0f;
        angleCrossingCount[1] = n;
    }
    // Pixel row r lies between lines r and r + 1, so the last row needs line height too.
    for (int32_t r = 0; r <= height; ++r)
        FillAngleRow(r);
}

// Intersects row line r with the rays of its half; a line exactly at settings.y belongs to the
// lower half. For a half of one class only the flags and a span count of 0 are written.
void PixelChooser::FillAngleRow(int32_t r)
{
    AngleRowRecord& rec = angleRows[r];
    const int h = settings.y <= float(r) ? 1 : 0;
    rec.inFlag = halfIn[h];
    rec.outFlag = halfOut[h];
    rec.softFlag = halfSoft[h];
    rec.spanCount = angleSpanCount[h];
    if (rec.inFlag || rec.outFlag || rec.softFlag)
        return;
    float dy = float(r) - settings.y;
    if (fieldRows)
        dy *= 2.0f;
    auto crossing = [this, dy](float t) {
        // A ray along the row never meets it, so direction 0 is put far to the right and 180 far
        // to the left.
        if (std::fabs(t) < 0.001f)
            return 1e20f;
        if (std::fabs(t) >= 179.999f)
            return -1e20f;
        // With dy = 4 a ray at 45 degrees crosses at x + 4, one at 135 degrees at x - 4.
        return float(double(settings.x) + double(dy) / std::tan(double(t * 0.017453292f)));
    };
    for (int32_t k = 0; k < rec.spanCount; ++k) {
        rec.spans[k].kind = angleSpanKinds[h][k];
        rec.spans[k].x0 = crossing(angleCrossings[h][2 * k]);
        rec.spans[k].x1 = crossing(angleCrossings[h][2 * k + 1]);
    }
}

void PixelChooser::GetAngleRowSpans(int32_t r, AngleSpan spans[7], int32_t* count) const
{
    GetAngleRowSpansFrom(r, 0, spans, count);
}

// Splits the row from column start into runs of one kind, judging each pixel by its four corners:
// columns e and e + 1 on lines r and r + 1. When the list is full, the end of its last run is
// where the caller has to go on.
void PixelChooser::GetAngleRowSpansFrom(int32_t r, int32_t start, AngleSpan spans[7], int32_t* count) const
{
    const AngleRowRecord& A = angleRows[r];
    const AngleRowRecord& B = angleRows[r + 1];
    int32_t n = 0;
    if (start == 0) {
        if ((A.inFlag && B.inFlag) || (A.outFlag && B.outFlag) || (A.softFlag && B.softFlag)) {
            spans[0].kind = (A.inFlag && B.inFlag) ? kAngleIn : ((A.outFlag && B.outFlag) ? kAngleOut : kAngleSoft);
            spans[0].end = width;
            *count = 1;
            return;
        }
        AngleSpan a, b, c, d;
        A.ClassifyAt(&a, 0, width);
        B.ClassifyAt(&b, 0, width);
        A.ClassifyAt(&c, 1, width);
        B.ClassifyAt(&d, 1, width);
        spans[0].kind = CombineCornerKinds(a.kind, c.kind, b.kind, d.kind);
        spans[0].end = Min(Min(Min(a.end, b.end), Min(c.end, d.end)), width);
        n = 1;
    }
    int32_t e = n > 0 ? spans[n - 1].end : start;
    while (e < width) {
        AngleSpan a, b, c, d;
        A.ClassifyAt(&a, e, width);
        B.ClassifyAt(&b, e, width);
        A.ClassifyAt(&c, e + 1, width);
        B.ClassifyAt(&d, e + 1, width);
        int32_t end = Min(Min(a.end, b.end), Min(c.end, d.end));
        // At least one column is taken, otherwise the loop could stand still.
        if (end <= e)
            end = e + 1;
        const uint8_t kind = CombineCornerKinds(a.kind, c.kind, b.kind, d.kind);
        // Merging equal neighbours makes the seven entries count changes of kind, not steps of the
        // loop.
        if (n > 0 && spans[n - 1].kind == kind) {
            spans[n - 1].end = end;
        } else {
            if (n == 7)
                break;
            spans[n].kind = kind;
            spans[n].end = end;
            ++n;
        }
        e = end;
    }
    *count = n;
}

// Takes the crossings of both row lines if they report the same kind of edge in this column.
// Otherwise the pixel is clipped against the line through the centre; only there does lowEdge
// matter.
int32_t PixelChooser::AngleEdgeWeight(int32_t r, int32_t c, uint8_t lowEdge) const
{
    HardEdge a, b;
    angleRows[r].FindHardEdge(&a, c);
    angleRows[r + 1].FindHardEdge(&b, c);
    if (a.kind != 0 && a.kind == b.kind) {
        // The mean crossing gives the area left of the edge: at c = 10, crossings 10.25 and 10.5
        // give 0.75 * 128 = 96, and kind 1, which covers the right side, gets 160.
        const int32_t t = int32_t((a.x + b.x - 2.0f * float(c)) * 128.0f);
        return a.kind == 1 ? 256 - t : t;
    }

    const float angle = lowEdge ? lowF : highF;
    double t = std::fmod(double(angle), 360.0);
    if (t < 0.0)
        t += 360.0;
    double dx, dy;
    // Axis directions get exact vectors, since sin and cos of rounded radians leave tiny
    // remainders that would tilt the line.
    if (t < 0.01 || t > 359.99) {
        dx = 1.0;
        dy = 0.0;
    } else if (std::fabs(t - 180.0) < 0.01) {
        dx = -1.0;
        dy = 0.0;
    } else if (std::fabs(t - 90.0) < 0.01) {
        dx = 0.0;
        dy = 1.0;
    } else if (std::fabs(t - 270.0) < 0.01) {
        dx = 0.0;
        dy = -1.0;
    } else {
        const double rad = double(angle) * (3.14159265358979323846 / 180.0);
        dx = std::cos(rad);
        dy = std::sin(rad);
    }
    // Worked relative to the pixel's corner so that large coordinates lose no precision.
    const double px = double(settings.x) - double(c);
    const double py = double(settings.y) - double(r);
    // The sign makes the two edges keep opposite sides: for direction 0 and py = 0.25 the low edge
    // keeps 0.75 of the pixel (192), the high edge 0.25 (64).
    const double area = ChosenArea(px, py, dx, dy, lowEdge ? 1.0 : -1.0);
    return int32_t(area * 256.0);
}
