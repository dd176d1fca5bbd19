// The renderer of one flat face: its drop shadow, its border, then the face itself, mapped through
// the shape's transform and camera, lit, cropped, oriented and faded by the shape's opacity.
// The cube and page-turn renderers derive from it and draw their faces with its operations.
//
// The small geometry, shadow and lighting operations (ScaledLength ... CopyToTarget) only need
// what every shape renderer has, so each also exists as a static taking the renderer; the sphere
// and cylinder renderers call those.
#pragma once
#include "port/MacTypes.h"
#include "shapes/BaseShapeRenderer.h"
#include "imaging/FloatPoint.h"
#include <cstdint>

class BaseLight;

class DVE : public BaseShapeRenderer {
public:
    // Parameter ids read by the renderer.
    enum : int32_t {
        kParamScaleX = 1, kParamOpacity = 3,
        kParamBorderWidth = 11, kParamBorderOpacity = 12, kParamBorderColor = 13,
        kParamShadowIntensity = 14, kParamShadowDistance = 15, kParamShadowAngle = 16,
        kParamShadowColor = 17, kParamBorderSoftness = 22, kParamShadowSoftness = 23,
        kParamCropLeft = 24, kParamCropTop = 25, kParamCropRight = 26, kParamCropBottom = 27,
        kParamEdgeLeft = 28, kParamEdgeTop = 29, kParamEdgeRight = 30, kParamEdgeBottom = 31,
        kParamAmbient = 53, kParamDiffuse = 54, kParamSpecular = 55
    };
    // The ramp kind of the soft border's crop.
    static constexpr uint32_t kSettingBorderRamp = 10000;

    // The world shares the target's pixels; see-through false, orientation 0.
    DVE(Host* host, KeyFrame* keyframe, const Matrix4& transform, const IdRegistry* registry, PixWorld& target);
    ~DVE() override;

    // Shadow, border and face passes of one face image; true.
    bool Draw(PixWorld& source, bool seeThrough, uint8_t orientation, PixWorld* mask);
    void DrawFlat(PixWorld& source, PixWorld* mask);                 // shadow pass
    // The soft drop shadow of a projected quad (moved by the shadow offset in place).
    void DrawFaceShadow(FloatPoint* quad, PixWorld& source, float opacity, PixWorld* mask);
    // Border pass. A soft border over a face that is not see-through fades `source`'s alpha in place.
    void DrawSoftEdged(PixWorld& source, PixWorld* mask);
    void DrawFace(PixWorld& source, PixWorld* mask);                 // face pass
    // Draws the source into the quad of the target; opacity in percent.
    void BlitWithQuality(FloatPoint* quad, PixWorld& target, PixWorld& source, BaseLight* light, float opacity,
                         bool force, PixWorld* mask);
    // Grows an axis-aligned quad by the border width on every side.
    void OutsetByBorder(FloatPoint* quad);
    static void OutsetByBorder(BaseShapeRenderer& renderer, FloatPoint* quad);

    virtual bool NeedsMapping(const FloatPoint* destinationQuad, const FloatPoint* sourceQuad);
    // False only for the quad (0, 0), (0, W), (H, W), (H, 0) of the rectangle.
    virtual bool IsTransformed(const Rect& rect, const FloatPoint* quad);
    virtual bool HasSecondCrop();
    virtual bool HasSoftBorder();

    // Geometry, shadow and lighting operations.
    float ScaledLength(int32_t param) { return ScaledLength(*this, param); }
    bool HasShadow() { return HasShadow(*this); }
    bool IsLit() { return IsLit(*this); }
    void OffsetByShadow(FloatPoint* points, int count) { OffsetByShadow(*this, points, count); }
    Rect& CropRect(Rect& out, const Rect& rect) { return CropRect(*this, out, rect); }
    void ComputeCornerQuad(FloatPoint* out, const Rect& worldRect, const Rect& imageRect)
    {
        ComputeCornerQuad(*this, out, worldRect, imageRect);
    }
    void GetCroppedSourceQuad(const Rect& rect, FloatPoint* out, uint8_t orientation)
    {
        GetCroppedSourceQuad(*this, rect, out, orientation);
    }
    void CompositeToTarget(PixWorld& image, PixWorld* mask) { CompositeToTarget(*this, image, mask); }
    void CopyToTarget(PixWorld& image, PixWorld* mask) { CopyToTarget(*this, image, mask); }

    // Value x (world width / host frame width) x Scale X %.
    static float ScaledLength(BaseShapeRenderer& renderer, int32_t param);
    // Intensity and Distance both not 0.
    static bool HasShadow(BaseShapeRenderer& renderer);
    // False only for Ambient exactly 100 with Diffuse and Specular 0.
    static bool IsLit(BaseShapeRenderer& renderer);
    // Moves the points by the shadow offset (angle 0 right, 90 down; vertical halved for fields).
    static void OffsetByShadow(BaseShapeRenderer& renderer, FloatPoint* points, int count);
    // The rectangle cut by the crop parameters; returns out.
    static Rect& CropRect(BaseShapeRenderer& renderer, Rect& out, const Rect& rect);
    // The image rectangle centred in the world rectangle, cropped.
    static void ComputeCornerQuad(BaseShapeRenderer& renderer, FloatPoint* out, const Rect& worldRect,
                                  const Rect& imageRect);
    // The cropped quad of the source rectangle, turned by the orientation (0 to 5).
    static void GetCroppedSourceQuad(BaseShapeRenderer& renderer, const Rect& rect, FloatPoint* out,
                                     uint8_t orientation);
    // False when the destination is the source moved by whole pixels, at the same size.
    static bool NeedsResampling(const FloatPoint* destinationQuad, const FloatPoint* sourceQuad);
    // The soft drop shadow of an image of the world's size, when the shape has a shadow.
    static void CompositeToTarget(BaseShapeRenderer& renderer, PixWorld& image, PixWorld* mask);
    // The image over the world, where the two overlap.
    static void CopyToTarget(BaseShapeRenderer& renderer, PixWorld& image, PixWorld* mask);
    // An image rendered apart at the world's size into the world: its drop shadow, then the image,
    // both through the mask.
    static void PutRenderedImage(BaseShapeRenderer& renderer, PixWorld& image, PixWorld* mask);

    bool IsSeeThrough() const { return mSeeThrough; }
    void SetSeeThrough(bool seeThrough) { mSeeThrough = seeThrough; }
    uint8_t GetOrientation() const { return mOrientation; }
    void SetOrientation(uint8_t orientation) { mOrientation = orientation; }

protected:
    // The face's image may be partly transparent: shadow and border follow its alpha, not its quad.
    bool mSeeThrough = false;
    uint8_t mOrientation = 0;
};
