// Draws one frame of a cylinder shape: the back face on the cylinder's inner wall, the front face on
// its outer wall, or both (the back first, the front composited over it). The shape's animated
// parameters, its transform and its options become each face's arguments; the cylinder, rendered
// into an image of its own, reaches the world with its drop shadow through the mask.
#pragma once
#include "shapes/BaseShapeRenderer.h"

#include <cstdint>

class CylinderRenderer : public BaseShapeRenderer {
public:
    enum : int32_t {
        kParamOpacity = 3, kParamTumble = 7, kParamSpin = 8,
        kParamCropLeft = 24, kParamCropTop = 25, kParamCropRight = 26, kParamCropBottom = 27,
        kParamFrontOpacity = 45, kParamLightX = 50, kParamLightY = 51, kParamLightZ = 52,
        kParamAmbient = 53, kParamDiffuse = 54, kParamSpecular = 55, kParamLightColor = 56, kParamFalloff = 57,
        kParamPerspective = 95, kParamWrap = 98, kParamAxialDisplacement = 99
    };
    static constexpr uint32_t kOptionTileMode = 10000;
    // Present only in settings stored by older versions.
    static constexpr uint32_t kOptionFrontSpecularMode = 3;
    enum : int32_t { kFrontOnly = 0, kBackOnly = 1, kBothFaces = 2 };

    CylinderRenderer(Host* host, KeyFrame* keyframe, const Matrix4& transform, const IdRegistry* registry,
                     PixWorld& target);
    ~CylinderRenderer() override;

    // With one face the caller passes its image as both. A back image of another size than the
    // front is rescaled to the front's size when both faces are drawn.
    void DrawCylinder(PixWorld* front, PixWorld* back, PixWorld* mask);
    // The back pass, then the front pass, into image; false when a pass could not be drawn.
    bool RenderCylinderShape(PixWorld& image);

    PixWorld frontImage;
    PixWorld backImage;
    int32_t faceMode = kFrontOnly;
};
