// Shape outlines for the editor: the projected edges of a shape's faces in a view's coordinates,
// the corners and middles of every edge in blue and the rest in red.
#include "base/Host.h"
#include "engine/EffectTrack.h"
#include "engine/EngineConstants.h"
#include "engine/MetaFrame.h"
#include "shapes/BaseShape.h"
#include "shapes/Cube.h"
#include "shapes/OutlineSegment.h"

namespace {

// A stretch of an edge, as fractions of its length from the starting corner.
struct OutlinePiece {
    float from, to;
    uint32_t colour;
};

// The pieces meet end to end and cover the whole edge. On an edge 200 long, blue runs 0 to 12, red
// to 94, blue to 106, red to 188 and blue to 200.
const OutlinePiece kPieces[5] = {{0.0f, 0.06f, ColorBlue},
                                 {0.06f, 0.47f, ColorRed},
                                 {0.47f, 0.53f, ColorBlue},
                                 {0.53f, 0.94f, ColorRed},
                                 {0.94f, 1.0f, ColorBlue}};

}  // namespace

void BaseShape::MapQuadToView(float offsetV, float offsetH, float scaleH, float scaleV, FloatQuad quad)
{
    for (int i = 0; i < 4; ++i) {
        // Scale comes before offset: v = 100 with scaleV 0.5 and offsetV 20 becomes 70.
        quad[i].v = quad[i].v * scaleV + offsetV;
        quad[i].h = quad[i].h * scaleH + offsetH;
    }
}

void BaseShape::DrawQuadOutline(PixWorld& target, float offsetV, float offsetH, float scaleH, float scaleV,
                                FloatQuad quad)
{
    // This overwrites the caller's quad with view coordinates, so passing the same quad again
    // would map it twice.
    MapQuadToView(offsetV, offsetH, scaleH, scaleV, quad);
    for (int i = 0; i < 4; ++i) {
        const FloatPoint& a = quad[i];
        // The remainder closes the outline: the fourth edge runs from corner 3 back to corner 0.
        const FloatPoint& b = quad[(i + 1) % 4];
        const float dv = b.v - a.v, dh = b.h - a.h;
        for (const OutlinePiece& piece : kPieces)
            DrawOutlineSegment(target, piece.colour, a.v + piece.from * dv, a.h + piece.from * dh,
                               a.v + piece.to * dv, a.h + piece.to * dh);
    }
}

void BaseShape::PrepareOutline(bool centreDepth)
{
    // Values of the track at the current time even outside a render.
    if (MetaFrame* frame = GetMetaFrame(); frame != nullptr && mOwnerTrack != nullptr)
        frame->BindToList(mOwnerTrack->GetKeyFrameList());
    // mMatrix outlives the call and ApplyParentTransforms does not reset it, so without this an
    // outline would start from the previous transforms.
    mMatrix.Reset();
    ApplyParentTransforms(mMatrix, centreDepth);
}

void BaseShape::DrawOutline(PixWorld& target, float offsetV, float offsetH, float scaleH, float scaleV)
{
    PrepareOutline(false);
    FloatQuad quad;
    GetSourceQuad(quad);
    // Projection works on frame coordinates, so the view's scale and offset are applied
    // afterwards, to the projected corners.
    mMatrix.ProjectQuad(quad);
    DrawQuadOutline(target, offsetV, offsetH, scaleH, scaleV, quad);
}

void BaseShape::GetOutlineQuads(float offsetV, float offsetH, float scaleH, float scaleV, FloatQuad* quads)
{
    PrepareOutline(false);
    // Only the first entry of the array is filled, as the plain outline is a single quad.
    GetSourceQuad(quads[0]);
    mMatrix.ProjectQuad(quads[0]);
    MapQuadToView(offsetV, offsetH, scaleH, scaleV, quads[0]);
}

void BaseShape::DrawBoxOutline(PixWorld& target, float offsetV, float offsetH, float scaleH, float scaleV)
{
    PrepareOutline(true);
    MetaFrame* values = GetMetaFrame();
    if (values == nullptr)
        return;
    PixWorld& frame = *GetHost()->GetFrameWorld();
    // The cube is built for its geometry alone and draws nothing here; SetUpGeometry must run
    // before GetFace can answer.
    Cube box(GetHost(), values, mMatrix, &GetParams(), frame);
    FloatQuad source;
    GetSourceQuad(source);
    box.SetUpGeometry(source, frame.bounds);
    for (int16_t face = 1; face <= 6; ++face) {
        FloatQuad projected;
        Vector3 corners[4];
        if (box.GetFace(face, projected, corners))
            DrawQuadOutline(target, offsetV, offsetH, scaleH, scaleV, projected);
    }
}

void BaseShape::GetBoxOutlineQuads(float offsetV, float offsetH, float scaleH, float scaleV, FloatQuad* quads)
{
    PrepareOutline(true);
    MetaFrame* values = GetMetaFrame();
    if (values == nullptr)
        return;
    PixWorld& frame = *GetHost()->GetFrameWorld();
    Cube box(GetHost(), values, mMatrix, &GetParams(), frame);
    FloatQuad source;
    GetSourceQuad(source);
    box.SetUpGeometry(source, frame.bounds);
    // Counts accepted faces, so the quads are packed without gaps: if only faces 1 and 4 are
    // accepted, they land in entries 0 and 1 and the other entries keep what the caller had there.
    int next = 0;
    for (int16_t face = 1; face <= 6; ++face) {
        FloatQuad projected;
        Vector3 corners[4];
        if (!box.GetFace(face, projected, corners))
            continue;
        // FloatQuad is an array and cannot be assigned whole, hence the copy by corner.
        for (int i = 0; i < 4; ++i)
            quads[next][i] = projected[i];
        MapQuadToView(offsetV, offsetH, scaleH, scaleV, quads[next]);
        ++next;
    }
}
