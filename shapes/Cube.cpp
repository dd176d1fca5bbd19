/*
 * Places six images on the faces of a box and paints them into the world, faces turned away before
 * those turned toward the camera. DrawFaces files the images by face number, builds the corners
 * with SetUpGeometry, paints any shadow and runs DrawPass once or twice. GetFace and GetOutline
 * read the corners, camera and centre that SetUpGeometry leaves in the object, so it has to run
 * first. While drawing, images are reached through ReadyImage, which lets the face maker fill each
 * one at its first use.
 */
#include "shapes/Cube.h"

#include "base/Host.h"
#include "imaging/PixWorld.h"
#include "shapes/CubeLight.h"

#include <memory>
#include <utility>

namespace {

// Corner storage order.
enum Stored { kStoredFront, kStoredBack, kStoredTop, kStoredBottom, kStoredLeft, kStoredRight };

// Silhouette corners: 0 to 3 the Front face's, 4 to 7 the Back face's, -1 nothing written.
// Rows: Front, Back, neither; within them Top, Bottom, neither; within those Right, Left, neither.
const int8_t kOutline[3][3][3][6] = {
    {   // Front
        {{0, 4, 5, 6, 2, 3}, {7, 4, 5, 1, 2, 3}, {0, 4, 5, 1, 2, 3}},    // Top
        {{0, 1, 5, 6, 7, 3}, {0, 1, 2, 6, 7, 4}, {0, 1, 2, 6, 7, 3}},    // Bottom
        {{0, 1, 5, 6, 2, 3}, {0, 1, 2, 3, 7, 4}, {0, 1, 2, 3, 3, 3}},    // neither
    },
    {   // Back
        {{4, 0, 1, 2, 6, 7}, {3, 0, 1, 5, 6, 7}, {4, 0, 1, 5, 6, 7}},
        {{4, 5, 1, 2, 3, 7}, {4, 5, 6, 2, 3, 0}, {4, 5, 6, 2, 3, 7}},
        {{4, 5, 1, 2, 6, 7}, {4, 5, 6, 7, 3, 0}, {4, 5, 6, 7, 7, 7}},
    },
    {   // neither
        {{0, 4, 5, 6, 2, 1}, {4, 5, 1, 0, 3, 7}, {4, 5, 1, 0, 0, 0}},
        {{1, 5, 6, 7, 3, 2}, {4, 0, 3, 2, 6, 7}, {3, 2, 6, 7, 7, 7}},
        {{1, 5, 6, 2, 2, 2}, {4, 0, 3, 7, 7, 7}, {-1, -1, -1, -1, -1, -1}},
    },
};

Vector3 Minus(const Vector3& a, const Vector3& b)
{
    return Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
}

float SquaredLength(const Vector3& a)
{
    return a.x * a.x + a.y * a.y + a.z * a.z;
}

Vector3 Mean4(const Vector3* c)
{
    return Vector3((c[0].x + c[1].x + c[2].x + c[3].x) * 0.25f, (c[0].y + c[1].y + c[2].y + c[3].y) * 0.25f,
                   (c[0].z + c[1].z + c[2].z + c[3].z) * 0.25f);
}

// Unit normal (c2 - c1) x (c3 - c1); a degenerate face keeps its zero vector.
Vector3 FaceNormal(const Vector3* c)
{
    // Corner 0 takes no part, so the four corners are taken to lie in one plane. An untransformed
    // Front face gives a = (0, h, 0) and b = (-w, h, 0), hence (0, 0, w * h), which normalizes to
    // (0, 0, 1).
    const Vector3 a = Minus(c[2], c[1]);
    const Vector3 b = Minus(c[3], c[1]);
    Vector3 n(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    n.Normalize();
    return n;
}

// Two percents to a 0..255 alpha (x 0.0255, truncated); single precision, so 100 % of 100 %
// comes to 255.
int16_t PercentProductToAlpha(float a, float b)
{
    // 50 and 50 give 63.75, which is cut to 63.
    const float alpha = a * b * 0.0255f;
    // The negated test also sends a NaN to 0, before it can reach the integer cast.
    if (!(alpha > 0.0f))
        return 0;
    return alpha >= 255.0f ? 255 : int16_t(alpha);
}

Rect BoundsOf(const PixWorld& world)
{
    Rect r;
    world.GetBounds(&r);
    return r;
}

}  // namespace

Cube::Cube(Host* host, KeyFrame* keyframe, const Matrix4& transform, const IdRegistry* registry, PixWorld& target)
    : DVE(host, keyframe, transform, registry, target)
{
}

Cube::~Cube() = default;

// The two orders part after Back: Left is face 3 but lies in slot 4, Top is face 4 but lies in
// slot 2. Only mFaces uses these slots; images, flags and orientations are indexed by face number
// minus one.
int Cube::StorageIndex(int16_t face)
{
    switch (face) {
    case kFront: return kStoredFront;
    case kBack: return kStoredBack;
    case kLeft: return kStoredLeft;
    case kTop: return kStoredTop;
    case kRight: return kStoredRight;
    case kBottom: return kStoredBottom;
    default: return -1;
    }
}

// Reads the stored pointer without asking the face maker, so the image of an undrawn face may not
// have been made.
PixWorld* Cube::GetFaceImage(int16_t face) const
{
    return face >= 1 && face <= kFaceCount ? mFaceImages[face - 1] : nullptr;
}

PixWorld* Cube::ReadyImage(int16_t face)
{
    if (mMaker != nullptr && !mPrepared[face - 1]) {
        // Marked before the call, so that reading the same face from inside Prepare would not
        // start it again.
        mPrepared[face - 1] = true;
        mMaker->Prepare(face);
    }
    return mFaceImages[face - 1];
}

void Cube::SetUpGeometry(const FloatPoint* q, const Rect& worldRect)
{
    const float w = float(int16_t(worldRect.right - worldRect.left));
    const float h = float(int16_t(worldRect.bottom - worldRect.top));
    // Depth is a percentage of the world's width, displacement a plain fraction of it: at width
    // 720, a depth of 50 gives 360 pixels and a displacement of 0.25 gives 180.
    const float depth = w * P(kParamDepth) * 0.01f;
    mFlat = depth == 0.0f;
    const float t = w * P(kParamDisplace);

    // A positive camera Z puts the camera at negative z, in front of the Front face at z = 0,
    // while the box reaches back to z = depth.
    mCamera = Vector3(P(kParamCameraX) * w, P(kParamCameraY) * h, -(P(kParamCameraZ) * w));
    if (GetHost()->IsFieldRendering())
        mCamera.y *= 2.0f;

    Vector3 f[4], b[4];
    for (int i = 0; i < 4; ++i) {
        f[i] = Vector3(q[i].h, q[i].v, 0.0f);
        b[i] = Vector3(q[i].h, q[i].v, depth);
    }
    struct Build {
        int stored;
        Vector3 c0, c1, c2, c3;
        float dx, dy, dz;
    };
    // Back lists its corners in the same order as Front, so from behind they read mirrored;
    // GetFace corrects that in the quad.
    const Build faces[kFaceCount] = {
        {kStoredLeft, b[0], f[0], f[3], b[3], -t, 0, 0},
        {kStoredRight, f[1], b[1], b[2], f[2], t, 0, 0},
        {kStoredTop, f[0], f[1], b[1], b[0], 0, -t, 0},
        {kStoredBottom, f[3], f[2], b[2], b[3], 0, t, 0},
        {kStoredFront, f[0], f[1], f[2], f[3], 0, 0, -t},
        {kStoredBack, b[0], b[1], b[2], b[3], 0, 0, t},
    };
    for (const Build& face : faces) {
        const Vector3 corners[4] = {face.c0, face.c1, face.c2, face.c3};
        for (int i = 0; i < 4; ++i) {
            // The shift is added before the transform, so the faces move apart along the box's own
            // axes however it is turned.
            const Vector3 moved(corners[i].x + face.dx, corners[i].y + face.dy, corners[i].z + face.dz);
            mTransform.TransformPoint(mFaces[face.stored][i], moved);
        }
    }

    // Front and Back together hold all eight corners.
    Vector3 sum;
    for (int s : {kStoredFront, kStoredBack}) {
        for (int i = 0; i < 4; ++i) {
            sum.x += mFaces[s][i].x;
            sum.y += mFaces[s][i].y;
            sum.z += mFaces[s][i].z;
        }
    }
    mCentre = Vector3(sum.x / 8.0f, sum.y / 8.0f, sum.z / 8.0f);
    // Kept as a squared distance, so FacesCamera can compare without square roots.
    mCentreDistance = double(SquaredLength(Minus(mCentre, mCamera)));
}

bool Cube::FacesCamera(const Vector3* corners, FloatPoint* out) const
{
    const Vector3 m = Mean4(corners);
    // Projected whatever the answer, because DrawPass also draws faces turned away.
    mTransform.ProjectCorners(corners, out);
    // The face centre sees the camera and the box centre at an obtuse angle.
    const float sum = SquaredLength(Minus(m, mCamera)) + SquaredLength(Minus(m, mCentre));
    // With the camera at z = -1000 and the centre at z = 100, a front face at 0 gives 1000000 +
    // 10000, below 1210000, and faces the camera. The back face at 200 gives 1450000 and does not.
    return double(sum) < mCentreDistance;
}

bool Cube::GetFace(int16_t face, FloatPoint* quad, Vector3* corners) const
{
    const int s = StorageIndex(face);
    if (s < 0)
        return false;
    for (int i = 0; i < 4; ++i)
        corners[i] = mFaces[s][i];
    const bool facing = FacesCamera(corners, quad);
    // Only the projected quad is reordered, to 1, 0, 3, 2. The corners keep their stored order,
    // from which DrawPass takes the normal.
    if (face == kBack || face == kTop) {
        std::swap(quad[0], quad[1]);
        std::swap(quad[2], quad[3]);
    }
    // Without depth or displacement the face's centre is also the box's, so the strict comparison
    // in FacesCamera fails. A flat box therefore shows Front by rule, and its other faces count as
    // turned away.
    if (face == kFront)
        return mFlat || facing;
    return !mFlat && facing;
}

void Cube::GetOutline(FloatPoint* out) const
{
    bool seen[kFaceCount + 1] = {};
    FloatPoint quad[4];
    Vector3 corners[4];
    for (int16_t face = 1; face <= kFaceCount; ++face)
        seen[face] = GetFace(face, quad, corners);
    const int fb = seen[kFront] ? 0 : seen[kBack] ? 1 : 2;
    const int tb = seen[kTop] ? 0 : seen[kBottom] ? 1 : 2;
    const int rl = seen[kRight] ? 0 : seen[kLeft] ? 1 : 2;
    // Front, Top and Right give 0, 4, 5, 6, 2, 3: corner 1, shared by all three, and corner 7,
    // hidden behind them, are left out. Front alone gives 0, 1, 2, 3, 3, 3, the last corner
    // repeated to fill six points.
    const int8_t* row = kOutline[fb][tb][rl];
    if (row[0] < 0)
        return;
    for (int i = 0; i < 6; ++i) {
        const int k = row[i];
        const Vector3& corner = k < 4 ? mFaces[kStoredFront][k] : mFaces[kStoredBack][k - 4];
        mTransform.ProjectVector(out[i], corner);
    }
}

void Cube::DrawOutlineShadow(FloatPoint* points, int16_t count, PixWorld* mask)
{
    OffsetByShadow(points, count);
    const uint32_t colour = C(kParamShadowColor) | 0xFF000000u;
    const int16_t opacity = PercentProductToAlpha(P(kParamShadowIntensity), P(kParamOpacity));
    const float softness = ScaledLength(kParamShadowSoftness);
    mWorld.PaintSoftPolygon(GetHost(), points, count, colour, opacity, softness, mask);
}

bool Cube::DrawFacesOneImage(PixWorld* image, bool seeThrough, uint8_t orientation, PixWorld* mask)
{
    const FaceImage face = {image, seeThrough, orientation};
    return DrawFaces(face, face, face, face, face, face, mask);
}

bool Cube::DrawFaces(const FaceImage& front, const FaceImage& back, const FaceImage& left, const FaceImage& right,
                     const FaceImage& top, const FaceImage& bottom, PixWorld* mask)
{
    // Arguments arrive Front, Back, Left, Right, Top, Bottom; keep them by face number.
    const struct {
        int16_t face;
        const FaceImage* image;
    } byNumber[kFaceCount] = {{kFront, &front}, {kBack, &back},   {kLeft, &left},
                              {kRight, &right}, {kTop, &top},     {kBottom, &bottom}};
    // Clearing mPrepared makes the face maker run afresh for this drawing.
    for (const auto& entry : byNumber) {
        mFaceImages[entry.face - 1] = entry.image->image;
        mSeeThroughFlags[entry.face - 1] = entry.image->seeThrough ? 1 : 0;
        mOrientations[entry.face - 1] = entry.image->orientation;
        mPrepared[entry.face - 1] = false;
    }

    const Rect world = BoundsOf(mWorld);
    // Front's image is made even when Front is not drawn, since its bounds help set the corner
    // quad and so the whole box.
    const PixWorld* frontImage = ReadyImage(kFront);
    const Rect image = frontImage != nullptr && frontImage->HasPixels() ? BoundsOf(*frontImage) : world;
    FloatPoint cornerQuad[4];
    ComputeCornerQuad(cornerQuad, world, image);
    SetUpGeometry(cornerQuad, world);

    bool seeThrough = false;
    // Only faces turned toward the camera count, and the search ends at the first see-through one,
    // so later images are not made here. A missing or empty image counts as see-through because it
    // covers nothing.
    for (int16_t face = 1; face <= kFaceCount && !seeThrough; ++face) {
        FloatPoint quad[4];
        Vector3 corners[4];
        if (!GetFace(face, quad, corners))
            continue;
        const PixWorld* faceImage = ReadyImage(face);
        seeThrough = mSeeThroughFlags[face - 1] != 0 || faceImage == nullptr || !faceImage->HasPixels();
    }

    const bool frontTranslucent = P(kParamFrontOpacity) < 100.0f;
    const bool displaced = P(kParamDisplace) != 0.0f;
    const bool translucent = P(kParamOpacity) < 100.0f;
    const bool hasShadow = HasShadow();
    // A closed box casts one shadow from its silhouette. Displaced faces leave gaps and
    // see-through ones leave holes, so those boxes shadow each face separately in DrawPass.
    const bool outlineShadow = hasShadow && !displaced && !seeThrough;
    const bool faceShadows = hasShadow && !outlineShadow;

    if (outlineShadow) {
        // Zeroed because GetOutline may write nothing.
        FloatPoint outline[6] = {};
        GetOutline(outline);
        DrawOutlineShadow(outline, 6, mask);
    }

    const float backOpacity = P(kParamOpacity);
    // Opacity 80 with Front Opac. 50 gives 40.
    const float frontOpacity = P(kParamOpacity) * P(kParamFrontOpacity) * 0.01f;
    // Faces turned away go first, so the nearer ones paint over them. In a closed box at full
    // opacity they would be covered anyway, and the pass is skipped.
    if (displaced || translucent || frontTranslucent || seeThrough)
        DrawPass(false, faceShadows, backOpacity, mask);
    DrawPass(true, faceShadows, frontOpacity, mask);
    return true;
}

void Cube::DrawPass(bool towardCamera, bool faceShadows, float opacity, PixWorld* mask)
{
    // The pass lays down all its shadows before its first face, so none falls over a face of the
    // same pass.
    if (faceShadows) {
        for (int16_t face = 1; face <= kFaceCount; ++face) {
            FloatPoint quad[4];
            Vector3 corners[4];
            if (GetFace(face, quad, corners) != towardCamera)
                continue;
            PixWorld* image = ReadyImage(face);
            if (image == nullptr || !image->HasPixels())
                continue;
            mSeeThrough = mSeeThroughFlags[face - 1] != 0;
            mOrientation = mOrientations[face - 1];
            DrawFaceShadow(quad, *image, opacity, mask);
        }
    }
    const Rect world = BoundsOf(mWorld);
    // Same formula as in SetUpGeometry, so the light's box is as deep as the drawn one.
    const float depth = float(int16_t(world.right - world.left)) * P(kParamDepth) * 0.01f;
    for (int16_t face = 1; face <= kFaceCount; ++face) {
        FloatPoint quad[4];
        Vector3 corners[4];
        if (GetFace(face, quad, corners) != towardCamera)
            continue;
        PixWorld* image = ReadyImage(face);
        if (image == nullptr || !image->HasPixels())
            continue;
        // One pair of inherited fields serves all faces, so it is set again before each drawing
        // call.
        mSeeThrough = mSeeThroughFlags[face - 1] != 0;
        mOrientation = mOrientations[face - 1];
        const Vector3 normal = FaceNormal(corners);
        // The light is given the address of normal, which is declared first and so outlives it.
        // The pointer stays null for an unlit shape.
        std::unique_ptr<CubeLight> light;
        if (mKeyFrame != nullptr && IsLit())
            light.reset(new CubeLight(GetHost(), &mTransform, &normal, BoundsOf(*image), world, *mKeyFrame, depth,
                                      face));
        // A face at rest may be copied without compositing when the shape's Opacity is full; the
        // faces of the front pass carry Front Opac. too, so below 100 they must be composited.
        BlitWithQuality(quad, mWorld, *image, light.get(), opacity, opacity < 100.0f, mask);
    }
}
