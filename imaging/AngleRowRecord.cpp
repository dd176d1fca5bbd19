/*
 * Answers from one line's spans which class holds at a column and how far, and whether an edge
 * against an out region falls within a pixel column. Both searches stop at the first match, so the
 * spans must be stored left to right.
 */
#include "imaging/AngleRowRecord.h"

namespace {

// What lies before x0 and after x1 for span kinds 1..8 (index 0 unused).
const uint8_t kBeforeX0[9] = {kAngleSoft, kAngleOut, kAngleIn, kAngleOut, kAngleIn,
                              kAngleSoft, kAngleSoft, kAngleOut, kAngleIn};
const uint8_t kAfterX1[9] = {kAngleSoft, kAngleIn, kAngleOut, kAngleSoft, kAngleSoft,
                             kAngleOut, kAngleIn, kAngleOut, kAngleIn};

// A kind above 8 would index past the tables; it reads as soft instead.
inline uint8_t SafeKind(uint8_t k) { return k <= 8 ? k : 0; }

}  // namespace

void AngleRowRecord::ClassifyAt(AngleSpan* out, int32_t c, int32_t width) const
{
    if (spanCount == 0) {
        out->kind = inFlag ? kAngleIn : (outFlag ? kAngleOut : kAngleSoft);
        out->end = width;
        return;
    }
    const float fc = float(c);
    for (int32_t k = 0; k < spanCount; ++k) {
        const AngleRowSpan& s = spans[k];
        if (fc < s.x0) {
            out->kind = kBeforeX0[SafeKind(s.kind)];
            // The cast truncates: for c = 12 and x0 = 12.7 the end is 12, no further than c
            // itself.
            out->end = int32_t(s.x0 < float(width) ? s.x0 : float(width));
            return;
        }
        if (fc < s.x1) {
            out->kind = kAngleSoft;
            out->end = int32_t(s.x1 < float(width) ? s.x1 : float(width));
            return;
        }
    }
    out->kind = kAfterX1[SafeKind(spans[spanCount - 1].kind)];
    out->end = width;
}

void AngleRowRecord::FindHardEdge(HardEdge* out, int32_t c) const
{
    const float lo = float(c), hi = float(c + 1);
    for (int32_t k = 0; k < spanCount; ++k) {
        const AngleRowSpan& s = spans[k];
        // These are the kinds with kAngleOut in kBeforeX0, and 2, 5 and 7 below those with it in
        // kAfterX1; the lists must change together.
        if ((s.kind == 1 || s.kind == 3 || s.kind == 7) && lo < s.x0 && s.x0 <= hi) {
            out->kind = 1;
            out->x = s.x0;
            return;
        }
        if ((s.kind == 2 || s.kind == 5 || s.kind == 7) && lo < s.x1 && s.x1 <= hi) {
            out->kind = 2;
            out->x = s.x1;
            return;
        }
    }
    out->kind = 0;
    out->x = 0.0f;
}

uint8_t CombineCornerKinds(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    if (a == b && a == c && a == d)
        return a;
    // In and soft corners mixed give soft; one out corner among others makes an edge.
    if (a != kAngleOut && b != kAngleOut && c != kAngleOut && d != kAngleOut)
        return kAngleSoft;
    return kAngleEdge;
}
