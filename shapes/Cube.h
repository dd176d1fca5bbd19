// The box renderer: six faces built from the image quad, the depth and the face displacement,
// transformed by the shape's transform, sorted into faces turned away from and toward the camera,
// and drawn in two passes with the DVE renderer's face operations, each face lit by its own light.
//
// Faces come in three orders, each kept where it is used:
//   face numbers (names of the face list, channel n is face n): 1 Front, 2 Back, 3 Left, 4 Top,
//     5 Right, 6 Bottom;
//   corner storage: Front, Back, Top, Bottom, Left, Right;
//   DrawFaces arguments: Front, Back, Left, Right, Top, Bottom.
#pragma once
#include "shapes/DVE.h"
#include "imaging/FloatPoint.h"
#include "shapes/Vector3.h"
#include <cstdint>

class PixWorld;

class Cube : public DVE {
public:
    enum Face : int16_t { kFront = 1, kBack = 2, kLeft = 3, kTop = 4, kRight = 5, kBottom = 6 };
    static constexpr int kFaceCount = 6;
    enum : int32_t { kParamDepth = 19, kParamCameraX = 40, kParamCameraY = 41, kParamCameraZ = 42,
                     kParamFrontOpacity = 45, kParamDisplace = 49 };

    // One argument of DrawFaces: the face's image (may hold no pixels), whether it may let what
    // lies behind show through, and its orientation (0 to 5).
    struct FaceImage {
        PixWorld* image;
        bool seeThrough;
        uint8_t orientation;
    };

    // Makes a face's image when the drawing first reads it, so that a face the box does not draw
    // need not be made. Prepare(face) comes at most once a face in each DrawFaces, before the
    // face's image is read.
    class FaceMaker {
    public:
        virtual void Prepare(int16_t face) = 0;

    protected:
        ~FaceMaker() = default;
    };

    Cube(Host* host, KeyFrame* keyframe, const Matrix4& transform, const IdRegistry* registry, PixWorld& target);
    ~Cube() override;

    // Faces are drawn by the box itself; the second crop and the soft border belong to flat cards.
    bool HasSecondCrop() override { return false; }
    bool HasSoftBorder() override { return false; }

    // Builds the six faces (corner quad: top-left, top-right, bottom-right, bottom-left {v, h}),
    // the camera, the centre and the flat flag.
    void SetUpGeometry(const FloatPoint* cornerQuad, const Rect& worldRect);
    // Projects the corners into out; true when the face turns toward the camera.
    bool FacesCamera(const Vector3* corners, FloatPoint* out) const;
    // Face 1 to 6: its transformed corners, its projected quad (Back and Top reordered to read
    // unmirrored) and whether it turns toward the camera. Other numbers: false, nothing written.
    bool GetFace(int16_t face, FloatPoint* quad, Vector3* corners) const;
    // The six projected points of the box's silhouette; untouched when no face turns toward the
    // camera.
    void GetOutline(FloatPoint* out) const;
    // Paints the box's drop shadow through the points (moved in place by the shadow offset).
    void DrawOutlineShadow(FloatPoint* points, int16_t count, PixWorld* mask);

    // Draws the box into the world; true.
    bool DrawFaces(const FaceImage& front, const FaceImage& back, const FaceImage& left, const FaceImage& right,
                   const FaceImage& top, const FaceImage& bottom, PixWorld* mask);
    // The same image on all six faces.
    bool DrawFacesOneImage(PixWorld* image, bool seeThrough, uint8_t orientation, PixWorld* mask);
    // DrawFaces asks `maker` (null: nobody) for each face's image before it reads it.
    void SetFaceMaker(FaceMaker* maker) { mMaker = maker; }

    bool IsFlat() const { return mFlat; }
    const Vector3& GetCameraPosition() const { return mCamera; }
    const Vector3& GetCentre() const { return mCentre; }
    double GetCentreDistance() const { return mCentreDistance; }
    // The image kept for face n (1 to 6) by the last DrawFaces.
    PixWorld* GetFaceImage(int16_t face) const;

private:
    // Storage index of face number 1 to 6, -1 for any other.
    static int StorageIndex(int16_t face);
    void DrawPass(bool towardCamera, bool faceShadows, float opacity, PixWorld* mask);
    // The image of face 1 to 6, made first by the face maker when it has not been yet.
    PixWorld* ReadyImage(int16_t face);

    PixWorld* mFaceImages[kFaceCount] = {};
    uint8_t mSeeThroughFlags[kFaceCount] = {};
    uint8_t mOrientations[kFaceCount] = {};
    Vector3 mFaces[kFaceCount][4];
    Vector3 mCamera;
    Vector3 mCentre;
    double mCentreDistance = 0.0;
    bool mFlat = false;
    FaceMaker* mMaker = nullptr;
    bool mPrepared[kFaceCount] = {};
};
