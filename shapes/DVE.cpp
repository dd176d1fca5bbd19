/*
 * Draws one flat image as a face in a target world: shadow, then border, then the image itself.
 * Draw stores the see-through flag and orientation that the three passes read, so a caller running
 * a pass on its own sets them first. The passes centre and crop the image rectangle into a quad,
 * project it through mTransform and hand it to the world's drawing routines. Quad corners run top
 * left, top right, bottom right, bottom left, with v before h.
 */
#include "shapes/DVE.h"

#include "imaging/FilterMatteEdge.h"
#include "port/LException.h"
#include "base/Host.h"
#include "imaging/FeatherRectAlpha.h"
#include "imaging/GrowShrinkAlpha.h"
#include "imaging/KeptPixels.h"
#include "imaging/PixWorldCompositor.h"
#include "shapes/FlatLight.h"
#include "shapes/Vector3.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace {

const uint32_t kOpaqueWhite = 0xFFFFFFFFu;
const uint32_t kOpaqueBlack = 0xFF000000u;

// Float to int toward zero; out-of-range values saturate and NaN gives 0, so a wild parameter
// cannot turn into undefined behaviour.
int32_t Truncate(double value)
{
    if (value != value)
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return int32_t(value);
}

int16_t TruncateToShort(float value)
{
    return int16_t(std::max<int32_t>(-32768, std::min<int32_t>(32767, Truncate(value))));
}

// Percent to a 0..255 alpha; one percent scales by 2.555, the product of two by 0.0255. Single
// precision on purpose: in double, 100 x 100 x 0.0255 comes out just below 255.
int16_t PercentAlpha(float percent)
{
    // 100 gives 255.5, cut to 255, and 50 gives 127.75, cut to 127; percentages above 100 or below
    // 0 are held at the ends.
    return int16_t(std::max<int32_t>(0, std::min<int32_t>(255, Truncate(percent * 2.555f))));
}

int16_t PercentProductAlpha(float a, float b)
{
    return int16_t(std::max<int32_t>(0, std::min<int32_t>(255, Truncate(a * b * 0.0255f))));
}

float FrameWorldWidth(Host* host)
{
    Rect frame;
    host->GetFrameWorld()->GetBounds(&frame);
    return float(frame.right - frame.left);
}

// Frame-image pixels per frame pixel.
float FrameScale(Host* host)
{
    // A frame image 360 pixels wide for a host frame width of 720 gives 0.5, so lengths given in
    // frame pixels shrink with a reduced frame image.
    return FrameWorldWidth(host) / host->GetFrameWidth();
}

void RectQuad(const Rect& r, FloatPoint* quad)
{
    const float w = float(r.right - r.left);
    const float h = float(r.bottom - r.top);
    quad[0] = {0.0f, 0.0f};
    quad[1] = {0.0f, w};
    quad[2] = {h, w};
    quad[3] = {h, 0.0f};
}

// Image rectangles from 0, the coordinates the compositors and the soft crop work in.
Rect ZeroBased(const Rect& r)
{
    return Rect{0, 0, int16_t(r.bottom - r.top), int16_t(r.right - r.left)};
}

bool IsWhole(float value)
{
    // Taking the floor keeps this right below zero: -1.5 - (-2) leaves 0.5. NaN and infinity give
    // NaN here, which equals nothing, so they count as not whole.
    return value - std::floor(value) == 0.0f;
}

}  // namespace

DVE::DVE(Host* host, KeyFrame* keyframe, const Matrix4& transform, const IdRegistry* registry, PixWorld& target)
    : BaseShapeRenderer(host, keyframe, transform, registry, target)
{
}

DVE::~DVE() = default;

// ---- Geometry, shadow and lighting operations ----

float DVE::ScaledLength(BaseShapeRenderer& renderer, int32_t param)
{
    // Measured against this renderer's world, not the host's frame image as in FrameScale. A value
    // of 10 in a 360-pixel world with frame width 720 and Scale X 50 gives 10 x 0.5 x 0.5 = 2.5.
    const Rect& b = renderer.GetWorld().bounds;
    const int16_t worldWidth = int16_t(b.right - b.left);
    return renderer.P(param) * (float(worldWidth) / renderer.GetHost()->GetFrameWidth()) *
           (renderer.P(kParamScaleX) * 0.01f);
}

bool DVE::HasShadow(BaseShapeRenderer& renderer)
{
    return renderer.P(kParamShadowIntensity) != 0.0f && renderer.P(kParamShadowDistance) != 0.0f;
}

bool DVE::IsLit(BaseShapeRenderer& renderer)
{
    return !(renderer.P(kParamAmbient) == 100.0f && renderer.P(kParamDiffuse) == 0.0f &&
             renderer.P(kParamSpecular) == 0.0f);
}

// DrawFaceShadow passes a quad that is already projected, so there the distance and direction do
// not turn with the shape. Distance 10 at angle 90 and frame scale 0.5 moves the points 5 down, or
// 2.5 for fields.
void DVE::OffsetByShadow(BaseShapeRenderer& renderer, FloatPoint* points, int count)
{
    Host* host = renderer.GetHost();
    const float a = renderer.P(kParamShadowAngle) * 3.1415927f * (1.0f / 180.0f);
    const float s = FrameScale(host);
    const float distance = renderer.P(kParamShadowDistance);
    const float dh = s * std::cos(a) * distance;
    float dv = s * std::sin(a) * distance;
    if (host->IsFieldRendering())
        dv /= 2.0f;
    for (int i = 0; i < count; ++i) {
        points[i].v += dv;
        points[i].h += dh;
    }
}

Rect& DVE::CropRect(BaseShapeRenderer& renderer, Rect& out, const Rect& rect)
{
    const float w = float(rect.right - rect.left);
    const float h = float(rect.bottom - rect.top);
    Rect r = rect;
    // Crops are fractions of the uncut side, so opposite edges do not affect each other: width 200
    // with left 0.25 and right 0.5 loses 50 and 100 pixels.
    r.left = int16_t(r.left + Truncate(renderer.P(kParamCropLeft) * w));
    r.right = int16_t(r.right - Truncate(renderer.P(kParamCropRight) * w));
    r.top = int16_t(r.top + Truncate(renderer.P(kParamCropTop) * h));
    r.bottom = int16_t(r.bottom - Truncate(renderer.P(kParamCropBottom) * h));
    out = r;
    return out;
}

void DVE::ComputeCornerQuad(BaseShapeRenderer& renderer, FloatPoint* out, const Rect& worldRect,
                            const Rect& imageRect)
{
    const bool fields = renderer.GetHost()->IsFieldRendering();
    float ha = float(worldRect.bottom - worldRect.top);
    float hb = float(imageRect.bottom - imageRect.top);
    if (fields) {
        ha *= 2.0f;
        hb *= 2.0f;
    }
    const float wa = float(worldRect.right - worldRect.left);
    const float wb = float(imageRect.right - imageRect.left);
    float x0 = (wa - wb) * 0.5f;
    float x1 = (wa + wb) * 0.5f;
    float y0 = (ha - hb) * 0.5f;
    float y1 = (ha + hb) * 0.5f;
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    // The far edge is moved first because it is measured from the uncropped x0; moving x0 first
    // would shift it. With x0 260, dx 200, right crop 0.25 and left crop 0.5, x1 becomes 410 and
    // x0 360. The vertical pair follows the same order.
    x1 = x0 + dx * (1.0f - renderer.P(kParamCropRight));
    x0 = x0 + dx * renderer.P(kParamCropLeft);
    y1 = y0 + dy * (1.0f - renderer.P(kParamCropBottom));
    y0 = y0 + dy * renderer.P(kParamCropTop);
    out[0] = {y0, x0};
    out[1] = {y0, x1};
    out[2] = {y1, x1};
    out[3] = {y1, x0};
}

// Works in the source's own coordinates, so a rectangle not starting at 0 keeps its offset. The
// crop is applied before the turn: it cuts the source's sides, not those of the turned face.
void DVE::GetCroppedSourceQuad(BaseShapeRenderer& renderer, const Rect& rect, FloatPoint* out,
                               uint8_t orientation)
{
    const float w = float(rect.right - rect.left);
    const float h = float(rect.bottom - rect.top);
    const float hl = float(rect.left) + w * renderer.P(kParamCropLeft);
    const float hr = float(rect.left) + w * (1.0f - renderer.P(kParamCropRight));
    const float vt = float(rect.top) + h * renderer.P(kParamCropTop);
    const float vb = float(rect.top) + h * (1.0f - renderer.P(kParamCropBottom));
    const FloatPoint p[4] = {{vt, hl}, {vt, hr}, {vb, hr}, {vb, hl}};
    // Which corner of the cropped rectangle each quad corner takes.
    static const uint8_t kOrder[6][4] = {
        {0, 1, 2, 3},  // unchanged
        {1, 0, 3, 2},  // mirrored left to right
        {3, 2, 1, 0},  // mirrored top to bottom
        {2, 3, 0, 1},  // half turn
        {3, 0, 1, 2},  // quarter turn
        {1, 2, 3, 0},  // quarter turn the other way
    };
    // An orientation above 5 falls back to unchanged, which keeps the table index in range. For 4
    // the face's top left corner takes p[3], the source's bottom left.
    const uint8_t* order = kOrder[orientation <= 5 ? orientation : 0];
    for (int i = 0; i < 4; ++i)
        out[i] = p[order[i]];
}

// Here a is the destination and b the source. Corners 1 and 3 of a need no whole-number test,
// since the first two checks tie them to 0 and 2. The comparisons are exact and NaN fails them, so
// a doubtful quad is resampled.
bool DVE::NeedsResampling(const FloatPoint* a, const FloatPoint* b)
{
    if (a[0].v != a[1].v || a[2].v != a[3].v)
        return true;
    if (a[0].h != a[3].h || a[1].h != a[2].h)
        return true;
    if (!IsWhole(a[0].v) || !IsWhole(a[0].h) || !IsWhole(a[2].v) || !IsWhole(a[2].h))
        return true;
    if (!IsWhole(b[0].v) || !IsWhole(b[0].h) || !IsWhole(b[2].v) || !IsWhole(b[2].h))
        return true;
    if (a[1].h - a[0].h != b[1].h - b[0].h)
        return true;
    if (a[3].v - a[0].v != b[3].v - b[0].v)
        return true;
    return false;
}

void DVE::CompositeToTarget(BaseShapeRenderer& renderer, PixWorld& image, PixWorld* mask)
{
    if (!HasShadow(renderer))
        return;
    Host* host = renderer.GetHost();
    PixWorld& world = renderer.GetWorld();
    FloatQuad q;
    RectQuad(world.bounds, q);
    // q stays as the source quad while s is the moved copy, so the image keeps its size and shifts
    // by the shadow offset. This needs an image as large as the world, because q comes from the
    // world's bounds.
    FloatQuad s = {q[0], q[1], q[2], q[3]};
    OffsetByShadow(renderer, s, 4);
    const uint32_t colour = renderer.C(kParamShadowColor) | 0xFF000000u;
    const int16_t opacity = PercentProductAlpha(renderer.P(kParamOpacity), renderer.P(kParamShadowIntensity));
    const float softness = ScaledLength(renderer, kParamShadowSoftness);
    world.MapSoftPolygon(host, &image, q, s, colour, opacity, softness, mask, int16_t(host->GetRenderQuality()));
}

void DVE::CopyToTarget(BaseShapeRenderer& renderer, PixWorld& image, PixWorld* mask)
{
    PixWorld& world = renderer.GetWorld();
    const Rect& a = world.bounds;
    const Rect& b = image.bounds;
    // The overlap serves as both source and destination rectangle, so a pixel keeps its
    // coordinates. Bounds that do not meet give an inverted rectangle, which is replaced by an
    // empty one.
    Rect r = {std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
              std::min(a.right, b.right)};
    if (r.top > r.bottom || r.left > r.right)
        r = Rect{0, 0, 0, 0};
    image.CompositeLit(&world, mask, r, r, 255, nullptr);
}

void DVE::PutRenderedImage(BaseShapeRenderer& renderer, PixWorld& image, PixWorld* mask)
{
    CompositeToTarget(renderer, image, mask);
    CopyToTarget(renderer, image, mask);
}

// ---- The renderer's passes ----

bool DVE::Draw(PixWorld& source, bool seeThrough, uint8_t orientation, PixWorld* mask)
{
    mSeeThrough = seeThrough;
    mOrientation = orientation;
    DrawFlat(source, mask);
    // Runs between shadow and face for two reasons: the border lies over the shadow and under the
    // image, and a soft border on an opaque face fades the source's alpha, which DrawFace then
    // uses. The source can therefore come back changed.
    DrawSoftEdged(source, mask);
    DrawFace(source, mask);
    return true;
}

void DVE::DrawFlat(PixWorld& source, PixWorld* mask)
{
    if (!HasShadow() || GetHost()->GetRenderQuality() == 0)
        return;
    FloatQuad q;
    ComputeCornerQuad(q, mWorld.bounds, source.bounds);
    // Grown while the quad is still axis-aligned, which OutsetByBorder needs, so that the shadow
    // covers the border as well.
    OutsetByBorder(q);
    mTransform.ProjectQuad(q);
    DrawFaceShadow(q, source, P(kParamOpacity), mask);
}

void DVE::DrawFaceShadow(FloatPoint* quad, PixWorld& source, float opacity, PixWorld* mask)
{
    Host* host = GetHost();
    OffsetByShadow(quad, 4);
    const uint32_t colour = C(kParamShadowColor) | 0xFF000000u;
    const int16_t alpha = PercentProductAlpha(opacity, P(kParamShadowIntensity));
    FloatQuad sourceQuad;
    GetCroppedSourceQuad(source.bounds, sourceQuad, mOrientation);
    const float softness = ScaledLength(kParamShadowSoftness);
    // An opaque face casts the shape of its quad; a see-through one casts the shape of its image,
    // for which the cropped and turned source quad is needed.
    if (!mSeeThrough)
        mWorld.PaintSoftPolygon(host, quad, 4, colour, alpha, softness, mask);
    else
        mWorld.MapSoftPolygon(host, &source, sourceQuad, quad, colour, alpha, softness, mask,
                              int16_t(host->GetRenderQuality()));
}

void DVE::OutsetByBorder(BaseShapeRenderer& renderer, FloatPoint* q)
{
    Host* host = renderer.GetHost();
    const float bh = FrameScale(host) * renderer.P(kParamBorderWidth);
    const float bv = host->IsFieldRendering() ? bh / 2.0f : bh;
    // The order matters, because later corners read ones already moved: q[1] takes its top from
    // q[0], q[2] its right from q[1], q[3] its bottom from q[2] and its left from q[0]. With bh
    // and bv 4, a quad from (0, 0) to (100, 200) becomes (-4, -4) to (104, 204).
    q[0] = {q[0].v - bv, q[0].h - bh};
    q[1] = {q[0].v, q[1].h + bh};
    q[2] = {q[2].v + bv, q[1].h};
    q[3] = {q[2].v, q[0].h};
}

void DVE::OutsetByBorder(FloatPoint* quad)
{
    OutsetByBorder(*this, quad);
}

void DVE::DrawSoftEdged(PixWorld& source, PixWorld* mask)
{
    const float width = P(kParamBorderWidth);
    if (width == 0.0f || P(kParamBorderOpacity) == 0.0f)
        return;
    Host* host = GetHost();
    const uint32_t colour = C(kParamBorderColor) | 0xFF000000u;
    const int16_t alpha = PercentProductAlpha(P(kParamOpacity), P(kParamBorderOpacity));
    FloatQuad sourceQuad;
    GetCroppedSourceQuad(source.bounds, sourceQuad, mOrientation);
    const int16_t quality = int16_t(host->GetRenderQuality());
    const float k = FrameScale(host);

    if (!mSeeThrough) {
        FloatQuad q;
        ComputeCornerQuad(q, mWorld.bounds, source.bounds);
        OutsetByBorder(q);
        mTransform.ProjectQuad(q);
        const float softness = P(kParamBorderSoftness);
        if (softness == 0.0f) {
            // A filled polygon rather than a ring: the face drawn next goes over its middle.
            mWorld.PaintPolygonArea(host, q, 4, colour, alpha, mask, 1);
            return;
        }
        // The face's own alpha, faded toward its cropped edges, scaled up to the grown quad.
        const float sourceWidth = float(source.bounds.right - source.bounds.left);
        const float r = softness * P(kParamScaleX) * k / (sourceWidth * 25.0f);
        Rect cut;
        CropRect(cut, ZeroBased(source.bounds));
        // Changes the source itself; both the border below and the later face pass read the faded
        // alpha.
        CompositeThroughMask(source, host, cut, int16_t(Setting(kSettingBorderRamp)), false, false, r, r, r, r);
        mWorld.DrawPolygon(host, &source, sourceQuad, q, alpha, 1, 0, true, colour, mask, nullptr, quality);
        return;
    }

    // See-through: the border follows the image's alpha, grown outward by the border width.
    // A kept block: the copy below writes all of it.
    KeptPixWorld grown;
    // The growth is done on a copy so that the face pass still finds the source's alpha as it was.
    // If no block can be had, the border is left out.
    if (!TakeKeptPixels(grown, source.bounds))
        grown.AllocatePixels(&source.bounds);
    if (!grown.HasPixels())
        return;
    grown.CopyFrom(source);
    if (!source.HasPixels())
        grown.FillRect(grown.bounds, 0);
    // In double: single precision misses whole-pixel growths such as 100 % x 5 x 0.002 = 1.
    const int32_t w = Truncate(double(P(kParamScaleX)) * width * k * 0.002 * 65536.0);
    // w is in 16.16 pixels: Scale X 100, width 5 and k 1 give 65536, one pixel, and Scale X 50
    // gives half of one. Amounts below 1 / 65536 truncate to 0 and skip the growth.
    if (w != 0)
        GrowShrinkAlpha(grown, host, w, ZeroBased(grown.bounds));
    const float s = ScaledLength(kParamBorderSoftness);
    if (s != 0.0f) {
        const int32_t radius = Truncate(65536.0f * s) >> 8;
        FilterMatteEdge(grown, radius, radius, host->IsFieldRendering());
    }
    FloatQuad q;
    // Not outset, unlike the opaque case: the border's extra size is already in the grown alpha,
    // so this is the same quad as in DrawFace and the two line up.
    ComputeCornerQuad(q, mWorld.bounds, source.bounds);
    mTransform.ProjectQuad(q);
    mWorld.DrawPolygon(host, &grown, sourceQuad, q, alpha, 1, 0, true, colour, mask, nullptr, quality);
}

void DVE::DrawFace(PixWorld& source, PixWorld* mask)
{
    if (!source.HasPixels())
        return;
    FloatQuad q;
    ComputeCornerQuad(q, mWorld.bounds, source.bounds);
    // Declared outside the block because the light keeps a pointer to it until the blit is done.
    Vector3 normal;
    std::unique_ptr<FlatLight> light;
    if (IsLit() && mKeyFrame != nullptr) {
        Vector3 a, b, c;
        // Taken before projection, since the normal needs the corners in space. Three corners span
        // the plane: an untransformed W x H face gives u (0, H, 0) and t (-W, H, 0), whose cross
        // product (0, 0, W x H) normalizes to (0, 0, 1).
        mTransform.TransformPoint(a, Vector3(q[1].h, q[1].v, 0.0f));
        mTransform.TransformPoint(b, Vector3(q[2].h, q[2].v, 0.0f));
        mTransform.TransformPoint(c, Vector3(q[3].h, q[3].v, 0.0f));
        const Vector3 u(b.x - a.x, b.y - a.y, b.z - a.z);
        const Vector3 t(c.x - a.x, c.y - a.y, c.z - a.z);
        normal = Vector3(u.y * t.z - u.z * t.y, u.z * t.x - u.x * t.z, u.x * t.y - u.y * t.x);
        normal.Normalize();
        // Without memory for the light the face is drawn unlit.
        try {
            light.reset(new (std::nothrow) FlatLight(GetHost(), &mTransform, &normal, source.bounds, mWorld.bounds,
                                                     *mKeyFrame));
        } catch (const LException&) {
            light.reset();
        } catch (const std::bad_alloc&) {
            light.reset();
        }
    }
    mTransform.ProjectQuad(q);
    BlitWithQuality(q, mWorld, source, light.get(), P(kParamOpacity), false, mask);
}

void DVE::BlitWithQuality(FloatPoint* quad, PixWorld& target, PixWorld& source, BaseLight* light, float opacity,
                          bool force, PixWorld* mask)
{
    Host* host = GetHost();
    const int16_t quality = int16_t(host->GetRenderQuality());
    if (quality == 0) {
        target.FramePolygon(quad, kOpaqueWhite);
        return;
    }
    FloatQuad sourceQuad;
    GetCroppedSourceQuad(source.bounds, sourceQuad, mOrientation);
    const bool mapping = NeedsMapping(quad, sourceQuad);
    const bool moved = IsTransformed(target.bounds, quad);
    const bool crop = HasSecondCrop();
    const bool lit = IsLit();
    const bool special = mSeeThrough || crop || force || HasSoftBorder();
    // The straight copy has no opacity, mask or light to apply, so it needs a quad that fills the
    // target exactly. A soft border rules it out too: DrawSoftEdged may have faded the source's
    // edges, and they must blend with what is already drawn.
    if (!mapping && mask == nullptr && !crop && !force && !moved && !lit && !special &&
        P(kParamOpacity) >= 100.0f) {
        target.CopyFrom(source);
        return;
    }
    const int16_t alpha = PercentAlpha(opacity);
    if (mapping) {
        target.DrawPolygon(host, &source, sourceQuad, quad, alpha, 1, 0, false, kOpaqueBlack, mask, light, quality);
        return;
    }
    // The quad is the source rectangle moved by whole pixels: a plain composite.
    const Rect from = {TruncateToShort(sourceQuad[0].v), TruncateToShort(sourceQuad[0].h),
                       TruncateToShort(sourceQuad[2].v), TruncateToShort(sourceQuad[2].h)};
    // Truncation loses nothing here, since NeedsResampling let through whole coordinates alone;
    // corners 0 and 2 are enough for an upright rectangle.
    const Rect to = {TruncateToShort(quad[0].v), TruncateToShort(quad[0].h), TruncateToShort(quad[2].v),
                     TruncateToShort(quad[2].h)};
    // A face of its own buffer is composited in bands on the host's pool, the same pixels as the
    // plain composite; one that shares the target's memory keeps the plain composite's row order.
    if (PixelsOverlap(source, target)) {
        source.CompositeLit(&target, mask, from, to, uint16_t(alpha), light);
        return;
    }
    PixWorldCompositor compositor(host);
    compositor.CompositeInBands(&source, &target, mask, from, to, uint16_t(alpha), light);
}

bool DVE::NeedsMapping(const FloatPoint* destinationQuad, const FloatPoint* sourceQuad)
{
    // A turned or mirrored face is mapped whatever its corners are, since the rectangle composite
    // can move pixels but not reorder them.
    return NeedsResampling(destinationQuad, sourceQuad) || mOrientation != 0;
}

bool DVE::IsTransformed(const Rect& rect, const FloatPoint* quad)
{
    const float w = float(rect.right - rect.left);
    const float h = float(rect.bottom - rect.top);
    return !(quad[0].v == 0.0f && quad[0].h == 0.0f && quad[1].v == 0.0f && quad[1].h == w && quad[2].v == h &&
             quad[2].h == w && quad[3].v == h && quad[3].h == 0.0f);
}

bool DVE::HasSecondCrop()
{
    return P(kParamEdgeLeft) != 0.0f || P(kParamEdgeTop) != 0.0f || P(kParamEdgeRight) != 0.0f ||
           P(kParamEdgeBottom) != 0.0f;
}

bool DVE::HasSoftBorder()
{
    return P(kParamBorderWidth) != 0.0f && P(kParamBorderOpacity) != 0.0f && P(kParamBorderSoftness) != 0.0f;
}
