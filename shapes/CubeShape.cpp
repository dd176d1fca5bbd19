#include "shapes/CubeShape.h"

#include "engine/BaseMedia.h"
#include "engine/Channel.h"
#include "base/EditorHost.h"
#include "engine/KeyFrame.h"
#include "engine/MetaFrame.h"
#include "engine/ParamValue.h"
#include "port/StringHelpers.h"
#include "shapes/Cube.h"

namespace {

constexpr int16_t kCubeFaces = 6;

}  // namespace

CubeShape::CubeShape(const ContextDependent& context, Stream* stream, EffectTrack* owner)
    : BaseShape(context, stream, owner)
{
    if (stream == nullptr)
        mSingleFace = false;
}

CubeShape::~CubeShape() = default;

void CubeShape::GetTypeName(StringPtr out) const
{
    CopyCToPascal(out, "Cube");
}

int16_t CubeShape::GetFaceMenuId() const
{
    return mSingleFace ? kFaceMenuOne : 1121;
}

void CubeShape::GetFaceName(int16_t face, StringPtr out) const
{
    GetListedFaceName(kFaceListCube, face, out);
}

int16_t CubeShape::GetFaceCount() const
{
    return mSingleFace ? 1 : 6;
}

void CubeShape::SetDefaultParams(KeyFrame& frame, bool full)
{
    frame.SetValueWithDefaultInterpolation(20, FloatToBits(1.7578125f));
    if (full) {
        frame.SetValueWithDefaultInterpolation(49, FloatToBits(0.3296875f));
        frame.SetValueWithDefaultInterpolation(7, FloatToBits(22.0f));
        frame.SetValueWithDefaultInterpolation(8, FloatToBits(24.0f));
        frame.SetValueWithDefaultInterpolation(6, FloatToBits(-29.0f));
    }
}

void CubeShape::Render()
{
    mMatrix.Reset();
    ApplyParentTransforms(mMatrix, true);
    ClearShapeWorld();
    PixWorld* target = GetTargetWorld();
    MetaFrame* values = GetMetaFrame();
    // No shape image: skipped, never drawn straight into the host's frame (see GetTargetWorld).
    if (target == nullptr || values == nullptr)
        return;
    Cube renderer(GetHost(), values, mMatrix, &GetParams(), *target);
    Channel* first = GetChannel(1);
    if (first != nullptr && first->GetMedia() != nullptr)
        first->GetMedia()->Update(false);
    PixWorld* mask = GetMaskImage();

    if (mSingleFace) {
        if (first != nullptr) {
            first->RenderTracks();
            renderer.DrawFacesOneImage(&first->GetImage(), first->HasTransparency(),
                                       uint8_t(first->GetOrientation() & 0xFF), mask);
            first->ReleasePixelsUnlessKept();
        }
    } else {
        // Channel n is face n (Front, Back, Left, Top, Right, Bottom); a channel that is off, or
        // missing, shows an empty image.
        // Outside set-up calls nothing reads a channel image after the render gives it back, so a
        // channel whose refresh reaches only its own images is refreshed when the box first reads
        // its face, and not at all when the face is not drawn (most of a box's faces at rest).
        struct Maker : Cube::FaceMaker {
            void Prepare(int16_t face) override
            {
                if (waiting[face] != nullptr)
                    waiting[face]->RenderTracks();
                waiting[face] = nullptr;
            }
            Channel* waiting[kCubeFaces + 1] = {};
        } maker;
        const bool defer = !GetEditorHost()->IsSetupCall();
        PixWorld empty[kCubeFaces];
        Cube::FaceImage faces[kCubeFaces + 1] = {};
        bool drawn[kCubeFaces + 1] = {};
        for (int16_t n = 1; n <= kCubeFaces; ++n) {
            Channel* channel = GetChannel(n);
            faces[n] = {&empty[n - 1], false, 0};
            if (channel == nullptr)
                continue;
            if (defer && channel->IsSwitchedOn() && channel->DeferRefresh())
                maker.waiting[n] = channel;
            else
                channel->RenderTracks();
            faces[n].seeThrough = channel->HasTransparency();
            faces[n].orientation = uint8_t(channel->GetOrientation() & 0xFF);
            if (channel->IsSwitchedOn()) {
                faces[n].image = &channel->GetImage();
                drawn[n] = true;
            }
        }
        renderer.SetFaceMaker(&maker);
        renderer.DrawFaces(faces[Cube::kFront], faces[Cube::kBack], faces[Cube::kLeft], faces[Cube::kRight],
                           faces[Cube::kTop], faces[Cube::kBottom], mask);
        for (int16_t n = 1; n <= kCubeFaces; ++n) {
            if (drawn[n])
                GetChannel(n)->ReleasePixelsUnlessKept();
        }
    }
    CompositeIntoParent();
}
