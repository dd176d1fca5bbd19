// The page-turn shape's renderer: draws each face flat through the shape's transform into an image
// of the world's size, curls the page there (PageTurnEffect) and puts the result into the world
// with its drop shadow, through the mask. It asks for neither the second crop nor the soft border.
#pragma once
#include "shapes/DVE.h"

class PageTurnRenderer : public DVE {
public:
    enum : int32_t {
        kParamLight = 43, kParamShade = 44, kParamFrontOpacity = 45, kParamRadius = 46, kParamOffset = 47,
        kParamDirection = 48
    };

    PageTurnRenderer(Host* host, KeyFrame* keyframe, const Matrix4& transform, const IdRegistry* registry,
                     PixWorld& target);
    ~PageTurnRenderer() override;

    bool HasSecondCrop() override { return false; }
    bool HasSoftBorder() override { return false; }

    // The front (and, with twoFaces, the back on the turned part; else the front again) curled into
    // the world. Each face's flags: whether it may show through, and its orientation. True.
    bool RenderPageTurn(PixWorld& front, bool frontSeeThrough, uint8_t frontOrientation, PixWorld& back,
                        bool backSeeThrough, uint8_t backOrientation, PixWorld* mask, bool twoFaces);
    bool RenderPageTurnOneImage(PixWorld& source, bool seeThrough, uint8_t orientation, PixWorld* mask);

    // The source drawn flat into the face image (cleared first), at the shape's Opacity.
    void DrawFace(PixWorld& face, PixWorld& source, bool seeThrough, uint8_t orientation);
};
