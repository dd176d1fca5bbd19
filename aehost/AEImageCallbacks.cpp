/*
 * Carries out a plug-in's image requests on worlds described by raw fields. A world to be read or
 * drawn first passes IsUsableWorld, on whose limits the later casts and address sums rely. Point
 * samples, mixing and iteration then reach the pixels through PixelAt, while copies, fills and
 * larger area samples lay a PixWorld over the same memory and let the engine work on it. The
 * handler behind ref is needed only for copies, for blends at either end ratio and for making or
 * disposing of worlds.
 */
#include "aehost/AEImageCallbacks.h"

#include "aehost/AEPluginHandler.h"
#include "aehost/CallbackBoundary.h"
#include "imaging/FloatPoint.h"
#include "imaging/PixWorld.h"
#include "shapes/PixRow.h"
#include "shapes/PolygonDistorter.h"
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

AEPluginHandler* HandlerOf(PF_ProgPtr ref)
{
    return static_cast<AEPluginHandler*>(ref);
}

// The world's fields describe an image the engine can address: pixels, a size that fits the
// engine's 16-bit geometry and rows at least a row of pixels apart.
bool IsUsableWorld(const PF_EffectWorld* world)
{
    // Null is tested first, and the width before it is multiplied. The two rowbytes tests also
    // hold the width to 8191, since 8192 * 4 = 32768 is over INT16_MAX, and refuse negative row
    // steps.
    return world != nullptr && world->data != nullptr && world->width > 0 && world->height > 0 &&
           world->width <= XGWorld::kMaxWidth && world->height <= INT16_MAX && world->rowbytes >= world->width * 4 &&
           world->rowbytes <= INT16_MAX;
}

// An engine image over the world's pixels, rows top-down; it never owns them.
void AttachView(const PF_EffectWorld& world, PixWorld& view)
{
    view.SetPixels(world.width, world.height, world.rowbytes, world.data);
}

// Does no bounds check, so x and y must lie inside a usable world. Rows are rowbytes apart, which
// may exceed width * 4: with rowbytes 48, x 3 and y 2 land at byte 2 * 48 + 3 * 4 = 108.
PF_Pixel* PixelAt(const PF_EffectWorld& world, int32_t x, int32_t y)
{
    return reinterpret_cast<PF_Pixel*>(reinterpret_cast<uint8_t*>(world.data) + ptrdiff_t(y) * world.rowbytes +
                                       ptrdiff_t(x) * 4);
}

bool IsWholeWorld(const PF_Rect* rect)
{
    return rect == nullptr || (rect->top == 0 && rect->left == 0 && rect->bottom == 0 && rect->right == 0);
}

// Call only after IsUsableWorld, whose limits make both casts to 16 bits exact.
PF_Rect WholeWorld(const PF_EffectWorld& world)
{
    return PF_Rect{0, 0, int16_t(world.height), int16_t(world.width)};
}

// Points hold the vertical coordinate first. Both quads of a copy come from here, so corner n of
// the source meets corner n of the destination; another order on one side would turn or mirror the
// image.
void Corners(const PF_Rect& r, FloatPoint out[4])
{
    out[0] = FloatPoint{float(r.top), float(r.left)};
    out[1] = FloatPoint{float(r.top), float(r.right)};
    out[2] = FloatPoint{float(r.bottom), float(r.right)};
    out[3] = FloatPoint{float(r.bottom), float(r.left)};
}

PF_Err CopyWorlds(PF_ProgPtr ref, PF_EffectWorld* src, PF_EffectWorld* dst, const PF_Rect* srcRect,
                  const PF_Rect* dstRect)
{
    AEPluginHandler* handler = HandlerOf(ref);
    if (handler == nullptr || !IsUsableWorld(src) || !IsUsableWorld(dst))
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    PF_Rect from = IsWholeWorld(srcRect) ? WholeWorld(*src) : *srcRect;
    const PF_Rect to = IsWholeWorld(dstRect) ? WholeWorld(*dst) : *dstRect;
    // The source is read only inside its world.
    from.top = std::max<int16_t>(from.top, 0);
    from.left = std::max<int16_t>(from.left, 0);
    from.bottom = std::min<int16_t>(from.bottom, int16_t(src->height));
    from.right = std::min<int16_t>(from.right, int16_t(src->width));
    // An empty rectangle on either side, including a source that lay wholly outside its world, is
    // a success that draws nothing.
    if (from.bottom <= from.top || from.right <= from.left || to.bottom <= to.top || to.right <= to.left)
        return PF_Err_NONE;
    PixWorld source, destination;
    AttachView(*src, source);
    AttachView(*dst, destination);
    FloatPoint sourceQuad[4], destinationQuad[4];
    Corners(from, sourceQuad);
    Corners(to, destinationQuad);
    // Pixel mode 3: each destination pixel gets the sampled source pixel as it is.
    PolygonDistorter mapping(handler->GetHost(), &source, &destination, sourceQuad, destinationQuad, 255, 3, 0, false,
                             0x000000FFu, nullptr, nullptr, 2);
    // The drawing happens in the constructor above; no other call is made on mapping.
    return PF_Err_NONE;
}

}  // namespace

PF_Err PF_CALL AESubpixelSample(PF_ProgPtr, PF_Fixed x, PF_Fixed y, const PF_SampPB* params, PF_Pixel* out)
{
    return RunGuardedCallback([&] {
        if (params == nullptr || out == nullptr || !IsUsableWorld(params->src))
            return PF_Err_INTERNAL_STRUCT_DAMAGED;
        const PF_EffectWorld& world = *params->src;
        // The shift rounds down, so the sample is the pixel that contains the point, without
        // interpolation. 2.75 gives 2, and -0.5 gives -1, which is outside; a division would have
        // made it 0.
        const int32_t xi = x >> 16, yi = y >> 16;
        if (xi < 0 || xi >= world.width || yi < 0 || yi >= world.height)
            *out = PF_Pixel{0, 0, 0, 0};
        else
            *out = *PixelAt(world, xi, yi);
        return PF_Err_NONE;
    });
}

PF_Err PF_CALL AEAreaSample(PF_ProgPtr, PF_Fixed x, PF_Fixed y, const PF_SampPB* params, PF_Pixel* out)
{
    return RunGuardedCallback([&] {
        if (params == nullptr || out == nullptr || !IsUsableWorld(params->src))
            return PF_Err_INTERNAL_STRUCT_DAMAGED;
        const PF_EffectWorld& world = *params->src;
        float r0 = 0.1f;
        // The fallback extent for an axis without a radius: an area of 4.0 gives sqrt(4) * 0.5 =
        // 1.0.
        if (params->area != 0)
            r0 = std::sqrt(float(params->area) / 65536.0f) * 0.5f;
        const float w = params->x_radius != 0 ? float(params->x_radius) / 65536.0f : r0;
        const float h = params->y_radius != 0 ? float(params->y_radius) / 65536.0f : r0;
        const float cx = float(x) / 65536.0f, cy = float(y) / 65536.0f;
        // w and h are full extents, not distances from the centre: an x_radius of 2.0 at x 5.0
        // covers 4.0 to 6.0.
        float left = cx - w * 0.5f, right = cx + w * 0.5f, top = cy - h * 0.5f, bottom = cy + h * 0.5f;
        const float width = float(world.width), height = float(world.height);
        // A box that is not finite or lies wholly outside gives transparent black.
        if (!(bottom >= 0.0f) || !(top <= height) || !(right >= 0.0f) || !(left <= width)) {
            *out = PF_Pixel{0, 0, 0, 0};
            return PF_Err_NONE;
        }
        top = std::max(top, 0.0f);
        left = std::max(left, 0.0f);
        bottom = std::min(bottom, height);
        right = std::min(right, width);
        // A box inside one pixel averages to that pixel; the engine's area resampler loses a few
        // percent on boxes that small.
        const int32_t column = int32_t(std::floor(left)), row = int32_t(std::floor(top));
        // For left 2.2 and right 2.8 the floor is 2 and the ceiling less one is 2, so one column
        // holds the box. A box from 2.0 to 3.0 passes too.
        if (column == int32_t(std::ceil(right)) - 1 && row == int32_t(std::ceil(bottom)) - 1 && column < world.width &&
            row < world.height) {
            *out = *PixelAt(world, column, row);
            return PF_Err_NONE;
        }
        PixWorld view;
        AttachView(world, view);
        // Vertical then horizontal, row by row: top left, top right, bottom left, bottom right.
        // Corners goes round the rectangle instead, so the two orders are not interchangeable.
        const float points[8] = {top, left, top, right, bottom, left, bottom, right};
        uint32_t pixel = 0;
        MapQuadToWorld(&pixel, view, points);
        std::memcpy(out, &pixel, 4);
        return PF_Err_NONE;
    });
}

PF_Err PF_CALL AEBlend(PF_ProgPtr ref, const PF_EffectWorld* src1, const PF_EffectWorld* src2, PF_Fixed ratio,
                       PF_EffectWorld* dst)
{
    return RunGuardedCallback([&] {
        // At either end only the chosen source is looked at, and it is mapped onto the whole
        // destination; the other may be null. The mix below pairs pixels one to one in the top
        // left area common to all three worlds.
        if (ratio == 0)
            return CopyWorlds(ref, const_cast<PF_EffectWorld*>(src1), dst, nullptr, nullptr);
        if (ratio == 65536)
            return CopyWorlds(ref, const_cast<PF_EffectWorld*>(src2), dst, nullptr, nullptr);
        if (!IsUsableWorld(src1) || !IsUsableWorld(src2) || !IsUsableWorld(dst))
            return PF_Err_INTERNAL_STRUCT_DAMAGED;
        // Keeps 8 bits of the fraction. A ratio of 32768 gives 128, and 100 mixed with 200 gives
        // 100 + (100 * 128 >> 8) = 150. Ratios from 1 to 65535 keep each result between its two
        // inputs, so the cast to a byte loses nothing.
        const int32_t r = ratio >> 8;
        const int32_t rows = std::min({src1->height, src2->height, dst->height});
        const int32_t columns = std::min({src1->width, src2->width, dst->width});
        for (int32_t y = 0; y < rows; ++y) {
            const uint8_t* a = reinterpret_cast<const uint8_t*>(PixelAt(*src1, 0, y));
            const uint8_t* b = reinterpret_cast<const uint8_t*>(PixelAt(*src2, 0, y));
            uint8_t* d = reinterpret_cast<uint8_t*>(PixelAt(*dst, 0, y));
            for (int32_t i = 0; i < columns * 4; ++i) {
                // Both bytes are read before the write, so dst may be the same world as src1 or
                // src2.
                const int32_t s1 = a[i], s2 = b[i];
                d[i] = uint8_t(s1 + (((s2 - s1) * r) >> 8));
            }
        }
        return PF_Err_NONE;
    });
}

PF_Err PF_CALL AECopy(PF_ProgPtr ref, PF_EffectWorld* src, PF_EffectWorld* dst, PF_Rect* srcRect, PF_Rect* dstRect)
{
    return RunGuardedCallback([&] { return CopyWorlds(ref, src, dst, srcRect, dstRect); });
}

PF_Err PF_CALL AEFill(PF_ProgPtr, const PF_Pixel* colour, const PF_Rect* rect, PF_EffectWorld* world)
{
    return RunGuardedCallback([&] {
        if (!IsUsableWorld(world))
            return PF_Err_INTERNAL_STRUCT_DAMAGED;
        const PF_Pixel opaqueBlack{255, 0, 0, 0};
        const PF_Pixel& c = colour != nullptr ? *colour : opaqueBlack;
        const PF_Rect r = IsWholeWorld(rect) ? WholeWorld(*world) : *rect;
        uint32_t value;
        // Moves the four bytes as they lie in memory, so their order is kept whatever the
        // machine's byte order.
        std::memcpy(&value, &c, 4);
        PixWorld view;
        AttachView(*world, view);
        view.FillRect(Rect{r.top, r.left, r.bottom, r.right}, value);
        return PF_Err_NONE;
    });
}

PF_Err PF_CALL AEIterate(PF_InData*, int32_t, int32_t, PF_EffectWorld* src, const PF_Rect* area, void* refcon,
                         PF_IteratePixelFunc fn, PF_EffectWorld* dst)
{
    return RunGuardedCallback([&] {
        if (fn == nullptr || !IsUsableWorld(dst) || (src != nullptr && !IsUsableWorld(src)))
            return PF_Err_INTERNAL_STRUCT_DAMAGED;
        // Only a null area means the whole world here. An all-zero rectangle, which AECopy and
        // AEFill take as the whole world, visits nothing.
        PF_Rect r = area == nullptr ? WholeWorld(*dst) : *area;
        // Only pixels inside both worlds are visited.
        int32_t right = std::min<int32_t>(r.right, dst->width), bottom = std::min<int32_t>(r.bottom, dst->height);
        if (src != nullptr) {
            right = std::min<int32_t>(right, src->width);
            bottom = std::min<int32_t>(bottom, src->height);
        }
        // With the limits above, this keeps PixelAt inside both worlds. For an area from 0 to 100,
        // a dst 80 wide and a src 60 wide, columns 0 to 59 are visited.
        const int32_t left = std::max<int32_t>(r.left, 0), top = std::max<int32_t>(r.top, 0);
        for (int32_t y = top; y < bottom; ++y) {
            for (int32_t x = left; x < right; ++x)
                fn(refcon, x, y, src != nullptr ? PixelAt(*src, x, y) : nullptr, PixelAt(*dst, x, y));
        }
        return PF_Err_NONE;
    });
}

// Size, flags and world go to the handler as they came; only a missing handler is refused here.
PF_Err PF_CALL AENewWorld(PF_ProgPtr ref, int32_t width, int32_t height, int32_t flags, PF_EffectWorld* world)
{
    return RunGuardedCallback([&] {
        AEPluginHandler* handler = HandlerOf(ref);
        if (handler == nullptr)
            return PF_Err_INTERNAL_STRUCT_DAMAGED;
        return handler->NewWorld(width, height, flags, world);
    });
}

PF_Err PF_CALL AEDisposeWorld(PF_ProgPtr ref, PF_EffectWorld* world)
{
    return RunGuardedCallback([&] {
        AEPluginHandler* handler = HandlerOf(ref);
        if (handler == nullptr)
            return PF_Err_INTERNAL_STRUCT_DAMAGED;
        return handler->DisposeWorld(world);
    });
}
