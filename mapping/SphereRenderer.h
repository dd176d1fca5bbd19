// Draws one frame of a sphere shape: the outside image on the sphere's outer surface, the inside
// image on its inner surface, or both (the inside first, the outside composited over it). The
// shape's wrap, perspective, position, rotation, crop and light become the sphere's geometry, a
// SphereSupport maps and shades it, and the sphere, rendered into an image of its own, reaches
// the world with its drop shadow through the mask.
#pragma once
#include "shapes/BaseShapeRenderer.h"

#include <cstdint>

class SphereRenderer : public BaseShapeRenderer {
public:
    enum : int32_t {
        kParamOpacity = 3, kParamRotate = 6, kParamTumble = 7, kParamSpin = 8,
        kParamCropLeft = 24, kParamCropTop = 25, kParamCropRight = 26, kParamCropBottom = 27,
        kParamFrontOpacity = 45, kParamLightX = 50, kParamLightY = 51, kParamLightZ = 52,
        kParamAmbient = 53, kParamDiffuse = 54, kParamSpecular = 55, kParamLightColor = 56, kParamFalloff = 57,
        kParamPerspective = 101, kParamWrap = 103, kParamStretch = 145
    };
    static constexpr uint32_t kSettingWrapMode = 10000;
    static constexpr uint32_t kSettingSpecularMode = 10003;
    enum : int32_t { kOutsideOnly = 0, kInsideOnly = 1, kBothSides = 2 };

    SphereRenderer(Host* host, KeyFrame* keyframe, const Matrix4& transform, const IdRegistry* registry,
                   PixWorld& target);
    ~SphereRenderer() override;

    void SetSides(int32_t value) { sides = value; }

    // The sphere into the world. Each image's flags (see-through, orientation) are kept but not
    // read: the images are already turned. With both sides, an inside image of another size is
    // resampled to the outside's size first.
    void Draw(PixWorld& outside, bool outsideSeeThrough, uint8_t outsideOrientation, PixWorld& inside,
              bool insideSeeThrough, uint8_t insideOrientation, PixWorld* mask);
    // The inside pass, then the outside pass, into target.
    void RenderSides(PixWorld& target);

    PixWorld outsideImage;
    PixWorld insideImage;
    uint8_t flags[4] = {0, 0, 0, 0};  // see-through outside, inside; orientation outside, inside
    int32_t sides = kOutsideOnly;
};

// One surface of the sphere from `source` into `target`: scale (1 = the image's height round the
// sphere), wrap 0..1, perspective as the sphere's camera strength, angles in degrees, crop in
// source pixels, quality mode 0 (area) or 2 (nearest), light as the shape gives it, opacity in
// percent; over composites onto what the target holds. True when the host asked to stop.
bool RenderSphereSide(Host* host, PixWorld* source, PixWorld* target, uint8_t wrapMode, float scale, float wrap,
                      float perspective, float tumble, float rotate, float spin, float cropLeft, float cropTop,
                      float cropRight, float cropBottom, uint8_t qualityMode, bool inside, bool fields, float ambient,
                      float diffuse, float specular, uint32_t lightColour, float lightX, float lightY, float lightZ,
                      float falloff, int32_t option, float offsetX, float offsetY, float stretch, bool over,
                      float opacity, uint8_t quality, int32_t unused0, int32_t unused1);
