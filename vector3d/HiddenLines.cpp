#include "vector3d/HiddenLines.h"

#include "vector3d/SharedBlocks.h"
#include "vector3d/StageGate.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include <cmath>

ZFX_POOLED_RECORD_DEFINITIONS(StrokePiece, 1 << 14)

namespace {

const float kMargin = 0.0005f;
const float kMarginEnd = 0.9995f;  // the 32-bit float of 1 - 0.0005
const float kUnsetMin = -2.0f;
const float kUnsetMax = 2.0f;

bool OverlapsXY(const Vec3& aMin, const Vec3& aMax, const Vec3& bMin, const Vec3& bMax)
{
    return aMin.x <= bMax.x && aMax.x >= bMin.x && aMin.y <= bMax.y && aMax.y >= bMin.y;
}

// Cuts [tmin, tmax] out of the piece, widened by the margins.
ClipResult Finish(const Vec3& s, const Vec3& d, float tmin, float tmax, Vec3* out1Start, Vec3* out1Dir,
                  Vec3* out2Start, Vec3* out2Dir)
{
    const float te = tmax + kMargin;
    const float ts = tmin - kMargin;
    if (te >= kMarginEnd) {
        if (ts <= kMargin)
            return kPieceHidden;
        *out1Start = s;
        *out1Dir = Scale(d, ts);
        return kOnePartLeft;
    }
    const Vec3 end = Add(s, d);
    *out1Start = Add(s, Scale(d, te));
    *out1Dir = Subtract(end, *out1Start);
    if (ts <= kMargin)
        return kOnePartLeft;
    *out2Start = s;
    *out2Dir = Scale(d, ts);
    return kTwoPartsLeft;
}

// Narrows [tmin, tmax] by the triangle's three edges in x and y. False when the piece lies wholly
// outside one edge. A piece running along an edge's own line counts as inside that edge, as points
// on an edge do.
bool ClipByOutline(const ScreenPolygon& polygon, const Vec3& s, const Vec3& d, float* tmin, float* tmax, bool* minSet,
                   bool* maxSet)
{
    const Vec3* corners[3] = {&polygon.p0, &polygon.p1, &polygon.p2};
    for (int j = 0; j < 3; ++j) {
        const Vec3& a = *corners[j];
        const Vec3& b = *corners[(j + 1) % 3];
        const float ex = b.x - a.x;
        const float ey = b.y - a.y;
        const float wx = s.x - a.x;
        const float wy = s.y - a.y;
        const float N = ex * wy - ey * wx;
        const float D = ey * d.x - ex * d.y;
        if (N >= 0.0f && N > D)
            return false;
        if (N < 0.0f && N < D)
            continue;
        if (D == 0.0f)
            continue;  // along the edge's line
        const float t = N / D;
        if (D < 0.0f) {
            if (!*maxSet || *tmax > t) {
                *tmax = t;
                *maxSet = true;
            }
        } else {
            if (!*minSet || !(*tmin > t)) {
                *tmin = t;
                *minSet = true;
            }
        }
    }
    return true;
}

}  // namespace

void StrokePiece::Set(const Vec3& s, const Vec3& d)
{
    start = s;
    dir = d;
    const Vec3 end = Add(s, d);
    boxMin.x = d.x > 0.0f ? s.x : end.x;
    boxMax.x = d.x > 0.0f ? end.x : s.x;
    boxMin.y = d.y > 0.0f ? s.y : end.y;
    boxMax.y = d.y > 0.0f ? end.y : s.y;
    boxMin.z = d.z > 0.0f ? s.z : end.z;
    boxMax.z = d.z > 0.0f ? end.z : s.z;
}

ClipResult ClipPieceByPolygon(const ScreenPolygon& polygon, const Vec3& s, const Vec3& d, Vec3* out1Start,
                              Vec3* out1Dir, Vec3* out2Start, Vec3* out2Dir)
{
    const Vec3& n = polygon.normal;
    // A polygon without area on the screen has no plane and hides nothing.
    if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f)
        return kPieceNotHidden;
    const float num = Dot(Subtract(polygon.p0, s), n);
    const float den = Dot(d, n);
    float tmin = kUnsetMin;
    float tmax = kUnsetMax;
    bool minSet = false;
    bool maxSet = false;
    if (num >= 0.0f && num >= den) {
        // Wholly behind or on the plane: the outline alone decides.
    } else if (num < 0.0f && num <= den) {
        return kPieceNotHidden;
    } else {
        // Crosses the plane at t0: the bounds start set on the side that lies behind it.
        const float t0 = num / den;
        if (den > 0.0f)
            tmax = t0;  // starts behind the plane and comes out in front
        else
            tmin = t0;
        minSet = maxSet = true;
    }
    if (!ClipByOutline(polygon, s, d, &tmin, &tmax, &minSet, &maxSet))
        return kPieceNotHidden;
    if (!minSet && !maxSet)
        return kPieceHidden;
    if (tmax <= tmin)
        return kPieceNotHidden;
    return Finish(s, d, tmin, tmax, out1Start, out1Dir, out2Start, out2Dir);
}

bool OcclusionVisitor(void* contextPointer, Vec3& boxMin, Vec3& boxMax, const SpaceTree& leaf)
{
    OcclusionContext& context = *static_cast<OcclusionContext*>(contextPointer);
    PieceList& pieces = context.pieces;
    const size_t n = leaf.polygons.size();
    // OverlapsXY of each box with the pieces' box, a run of up to 32 boxes at a time into a mask,
    // without a branch for each: the few that meet go on in the leaf's order.
    const __m128 piecesMin = _mm_setr_ps(context.boxMin.x, context.boxMin.y, 0.0f, 0.0f);
    const __m128 piecesMax = _mm_setr_ps(context.boxMax.x, context.boxMax.y, 0.0f, 0.0f);
    for (size_t start = 0; start < n; start += 32) {
        const size_t end = std::min(n, start + 32);
        uint32_t meeting = 0;
        for (size_t k = start; k < end; ++k) {
            const __m128 bMin = _mm_loadu_ps(&leaf.boxes[k].boxMin.x);
            const __m128 bMax = _mm_loadu_ps(&leaf.boxes[k].boxMax.x);
            const int lanes = _mm_movemask_ps(_mm_and_ps(_mm_cmple_ps(bMin, piecesMax), _mm_cmpge_ps(bMax, piecesMin)));
            meeting |= uint32_t((lanes & 3) == 3) << (k - start);
        }
        while (meeting != 0) {
            const size_t k = start + size_t(__builtin_ctz(meeting));
            meeting &= meeting - 1;
            // This polygon and every later one of the leaf lie wholly behind the pieces.
            if (context.boxMax.z < leaf.boxes[k].boxMin.z)
                return true;
            const ScreenPolygon* polygon = leaf.polygons[k];
            for (int32_t k = pieces.count - 1; k >= 0; --k) {
                StrokePiece& piece = pieces[k];
                if (!OverlapsXY(piece.boxMin, piece.boxMax, polygon->boxMin, polygon->boxMax) ||
                    piece.boxMax.z < polygon->boxMin.z)
                    continue;
                Vec3 s1, d1, s2, d2;
                switch (ClipPieceByPolygon(*polygon, piece.start, piece.dir, &s1, &d1, &s2, &d2)) {
                case kPieceHidden:
                    pieces.RemoveAt(k);
                    if (pieces.count == 0)
                        return false;
                    break;
                case kOnePartLeft:
                    piece.Set(s1, d1);
                    break;
                case kTwoPartsLeft:
                    piece.Set(s1, d1);
                    pieces.Adopt(new StrokePiece(s2, d2));
                    break;
                case kPieceNotHidden:
                    break;
                }
            }
        }
    }
    return true;
}

void JoinVisiblePieces(const Stroke& source, PieceList& visible, StrokeList& out)
{
    std::vector<uint8_t> used(size_t(visible.count), 0);
    for (int32_t i = 0; i < visible.count; ++i) {
        if (used[size_t(i)])
            continue;
        used[size_t(i)] = 1;
        Stroke* stroke = new Stroke();
        out.Adopt(stroke);
        stroke->width = source.width;
        stroke->colour = source.colour;
        stroke->AppendPoint(visible[i].start);
        Vec3 end = Add(visible[i].start, visible[i].dir);
        stroke->AppendPoint(end);
        for (;;) {
            float tolerance = 0.01f;
            int32_t best = -1;
            for (int32_t j = i + 1; j < visible.count; ++j) {
                if (used[size_t(j)])
                    continue;
                const float dx = std::fabs(visible[j].start.x - end.x);
                const float dy = std::fabs(visible[j].start.y - end.y);
                const float dz = std::fabs(visible[j].start.z - end.z);
                if (dx < tolerance && dy < tolerance && dz < tolerance) {
                    best = j;
                    tolerance = dx > dy ? (dx > dz ? dx : dz) : (dy > dz ? dy : dz);
                }
            }
            if (best < 0)
                break;
            used[size_t(best)] = 1;
            end = Add(visible[best].start, visible[best].dir);
            stroke->AppendPoint(end);
        }
    }
}

namespace {

// The visible pieces of segment i of a stroke, appended to visible. The context's piece list is
// empty before and after; its array is kept from segment to segment.
void HideSegment(const SpaceTree* tree, const Stroke& stroke, int32_t i, OcclusionContext& context,
                 PieceList& visible)
{
    Vec3 s = stroke.points[i];
    s.z = s.z - 0.001f;  // keeps an edge from being hidden by its own faces
    const Vec3 d = Subtract(stroke.points[i + 1], stroke.points[i]);
    context.pieces.Adopt(new StrokePiece(s, d));
    context.boxMin = context.pieces[0].boxMin;
    context.boxMax = context.pieces[0].boxMax;
    Vec3 boxMin = context.boxMin;
    Vec3 boxMax = context.boxMax;
    QueryBoxMeeting(tree, &context, boxMin, boxMax, OcclusionVisitor, false, nullptr);
    visible.TakeAllFrom(context.pieces);
}

}  // namespace

namespace {

// The visible parts of strokes [first, end), appended to out.
void HideStrokes(const SpaceTree* tree, const StrokeList& strokes, int32_t first, int32_t end,
                 OcclusionContext& context, StrokeList& out)
{
    for (int32_t k = first; k < end; ++k) {
        const Stroke& stroke = strokes[k];
        PieceList visible;
        for (int32_t i = 0; i + 1 < stroke.count; ++i)
            HideSegment(tree, stroke, i, context, visible);
        JoinVisiblePieces(stroke, visible, out);
    }
}

// Strokes hidden by one share at a time; the helpers take part from two blocks on.
const int32_t kHidingBlock = 32;
// Segments hidden by one share at a time when the strokes are too few to share out: a frame's
// outlines are a few long strokes.
const int32_t kSegmentBlock = 16;

}  // namespace

bool RemoveHiddenLines(const SpaceTree* tree, StrokeList& strokes, ProgressState& progress, int32_t slot,
                       PassCrew* crew)
{
    StrokeList output;
    const int32_t strokeCount = strokes.count;
    // Where each stroke's segments start in the run of all the strokes' segments.
    std::vector<int32_t> firstSegment(size_t(strokeCount) + 1, 0);
    for (int32_t k = 0; k < strokeCount; ++k)
        firstSegment[size_t(k) + 1] = firstSegment[size_t(k)] + std::max(0, strokes[k].count - 1);
    const int32_t segmentCount = firstSegment.back();
    const auto alone = [&] {
        OcclusionContext context;
        for (int32_t k = 0; k < strokeCount; ++k) {
            if (k % 8 == 7) {
                if (progress.Aborted())
                    return false;  // output is freed; the input stays as it was
                progress.Set(slot, int32_t(int64_t(k) * 100 / strokeCount));
            }
            HideStrokes(tree, strokes, k, k + 1, context, output);
        }
        return true;
    };
    // Each block's strokes are kept apart and joined in block order: the strokes of the pass in
    // one go, and the list grown one stroke at a time as it would be.
    const auto shared = [&] {
        const int32_t blocks = (strokeCount + kHidingBlock - 1) / kHidingBlock;
        std::vector<std::unique_ptr<StrokeList>> found(static_cast<size_t>(blocks));
        std::unique_ptr<OcclusionContext[]> contexts(new OcclusionContext[size_t(crew->Shares())]);
        if (!RunBlocks(*crew, strokeCount, kHidingBlock, progress, slot,
                       [&](int32_t block, int32_t first, int32_t end, int32_t share) {
                           found[size_t(block)].reset(new StrokeList());
                           HideStrokes(tree, strokes, first, end, contexts[share], *found[size_t(block)]);
                       }))
            return false;
        for (const std::unique_ptr<StrokeList>& list : found) {
            for (int32_t i = 0; i < list->count; ++i) {
                Stroke* stroke = list->items[i];
                list->items[i] = nullptr;
                output.Adopt(stroke);
            }
        }
        return true;
    };
    // Few strokes: their segments are shared out instead, each block's visible pieces kept in
    // segment order with each segment's count, and every stroke joined here from its segments'
    // pieces, as alone.
    const auto sharedSegments = [&] {
        const int32_t blocks = (segmentCount + kSegmentBlock - 1) / kSegmentBlock;
        std::unique_ptr<PieceList[]> found(new PieceList[size_t(blocks)]);
        std::vector<int32_t> pieceCounts(size_t(segmentCount), 0);
        std::unique_ptr<OcclusionContext[]> contexts(new OcclusionContext[size_t(crew->Shares())]);
        if (!RunBlocks(*crew, segmentCount, kSegmentBlock, progress, slot,
                       [&](int32_t block, int32_t first, int32_t end, int32_t share) {
                           PieceList& pieces = found[size_t(block)];
                           int32_t k = int32_t(std::upper_bound(firstSegment.begin(), firstSegment.end(), first) -
                                               firstSegment.begin()) - 1;
                           for (int32_t g = first; g < end; ++g) {
                               while (firstSegment[size_t(k) + 1] <= g)
                                   ++k;
                               const int32_t before = pieces.count;
                               HideSegment(tree, strokes[k], g - firstSegment[size_t(k)], contexts[share], pieces);
                               pieceCounts[size_t(g)] = pieces.count - before;
                           }
                       }))
            return false;
        int32_t taken = 0;
        for (int32_t k = 0; k < strokeCount; ++k) {
            PieceList visible;
            for (int32_t g = firstSegment[size_t(k)]; g < firstSegment[size_t(k) + 1]; ++g) {
                if (g % kSegmentBlock == 0)
                    taken = 0;
                PieceList& pieces = found[size_t(g / kSegmentBlock)];
                for (int32_t n = 0; n < pieceCounts[size_t(g)]; ++n) {
                    // Out of the block's list first: a failed adoption deletes the piece.
                    StrokePiece* piece = pieces.items[taken];
                    pieces.items[taken++] = nullptr;
                    visible.Adopt(piece);
                }
            }
            JoinVisiblePieces(strokes[k], visible, output);
        }
        return true;
    };
    const bool byStrokes = strokeCount >= 2 * kHidingBlock;
    const auto sharedAny = [&] { return byStrokes ? shared() : sharedSegments(); };
    // Outlines, highlights and intersection lines differ in their strokes' lengths: a gate each,
    // its figures per segment.
    StageGate& gate = GateOf(slot == kSlotIntersectionHiding
                                 ? kGatedIntersectionHiding
                                 : (slot == kSlotHighlightHiding ? kGatedHighlightHiding : kGatedOutlineHiding));
    if (!RunGated(gate, crew, segmentCount, byStrokes ? 0 : 2 * kSegmentBlock, alone, sharedAny))
        return false;
    strokes.Swap(output);
    progress.Set(slot, 100);
    return true;
}
