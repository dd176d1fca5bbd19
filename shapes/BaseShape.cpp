/*
 * Carries what shapes have in common: the saved record, the frame-sized image the shape draws
 * into, and the final composite. ClearShapeWorld has to come before drawing, because
 * GetTargetWorld only hands out pixels that already exist and CompositeIntoParent gives up without
 * them. The parent image, mask, channels and current values are all reached through mOwnerTrack,
 * which may be null; lookups then return null and the dependent steps are skipped.
 */
#include "shapes/BaseShape.h"

#include "engine/Channel.h"
#include "engine/ChannelList.h"
#include "engine/ContainerTrack.h"
#include "engine/EffectTrack.h"
#include "engine/EffectTrackList.h"
#include "engine/KeyFrame.h"
#include "engine/MetaFrame.h"
#include "base/Stream.h"
#include "base/Host.h"
#include "imaging/PixWorldBands.h"
#include "imaging/PixWorldCompositor.h"
#include "port/StringHelpers.h"
#include "shapes/DVE.h"

namespace {

bool SameBounds(const Rect& a, const Rect& b)
{
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

}  // namespace

BaseShape::BaseShape(const ContextDependent& context, Stream* stream, EffectTrack* owner)
    : TrackAction(stream, owner), PixMapOwner(context), mOwnerTrack(owner), mMatrix(context.GetHost())
{
    // TrackAction's constructor was handed the same stream for the parameter block, so just the
    // shape record is left to read. Calling ReadStream here would run TrackAction's part a second
    // time.
    if (stream != nullptr)
        ReadShapeRecord(*stream);
}

BaseShape::~BaseShape() = default;

void BaseShape::ReadStream(Stream& stream)
{
    TrackAction::ReadStream(stream);
    ReadShapeRecord(stream);
}

void BaseShape::WriteStream(Stream& stream)
{
    TrackAction::WriteStream(stream);
    WriteShapeRecord(stream);
}

void BaseShape::ReadShapeRecord(Stream& stream)
{
    if (stream.GetError() != noErr)
        return;
    StreamVersionGuard guard(stream, kRecordVersion);
    if (!guard.CheckAccepted(this))
        return;
    const int16_t version = guard.GetVersion();
    // The bytes go through a local array so that a stream failing partway leaves mOptionBytes
    // unchanged.
    uint8_t options[3] = {0, 0, 0};
    for (uint8_t& option : options)
        stream.ReadUInt8(option);
    if (stream.GetError() != noErr)
        return;
    for (int i = 0; i < 3; ++i)
        mOptionBytes[i] = options[i];
    // Version 1 records have no such byte, and mSingleFace then keeps its present value, true on a
    // new shape. The flag is stored directly, so loading does not resize the owner's channels as
    // SetSingleFace would.
    if (version >= 2) {
        uint8_t single = 0;
        if (stream.ReadUInt8(single) != noErr)
            return;
        mSingleFace = single != 0;
    }
    if (version == 3 && mTrackList != nullptr)
        mTrackList->ReadStream(stream, true);
}

void BaseShape::WriteShapeRecord(Stream& stream)
{
    // The order must stay that of ReadShapeRecord: version, three option bytes, the single-face
    // byte, then the track list.
    stream.WriteInt16(kRecordVersion);
    for (uint8_t option : mOptionBytes)
        stream.WriteUInt8(option);
    stream.WriteUInt8(mSingleFace ? 1 : 0);
    if (mTrackList != nullptr) {
        mTrackList->WriteStream(stream);
    } else {
        // An empty list record keeps the block readable.
        stream.WriteInt16(EffectTrackList::kVersion);
        stream.WriteInt16(0);
        stream.WriteInt16(0);
    }
}

void BaseShape::RenderTracks()
{
    if (mOwnerTrack != nullptr && mOwnerTrack->HasFlag(RenderTreeNode::kOwnTracks) && mTrackList != nullptr)
        mTrackList->RenderFrame();
}

PixWorld* BaseShape::GetPixWorld()
{
    Rect frame;
    GetHost()->GetFrameWorld()->GetBounds(&frame);
    // An image that already fits is returned with its old contents, so a caller wanting an empty
    // one goes through ClearShapeWorld. The result is not null but may hold no pixels, which
    // callers have to test.
    if (mImage.HasPixels() && SameBounds(mImage.bounds, frame))
        return &mImage;
    // A failed resize must not leave pixels of another size behind.
    if (!mImage.SetBounds(frame))
        mImage.DisposePixels();
    mImage.NormalizeBounds();
    return &mImage;
}

void BaseShape::GetTypeName(StringPtr) const
{
}

int16_t BaseShape::GetFaceMenuId() const
{
    return kFaceMenuOne;
}

void BaseShape::GetFaceName(int16_t, StringPtr out) const
{
    GetIndexedString(kFaceListOne, 1, out, 255);
}

void BaseShape::GetListedFaceName(int16_t listId, int16_t face, StringPtr out) const
{
    if (mSingleFace)
        GetIndexedString(kFaceListOne, 1, out, 255);
    else
        GetIndexedString(listId, face, out, 255);
}

int16_t BaseShape::GetFaceCount() const
{
    return 1;
}

bool BaseShape::SupportsSeveralFaces() const
{
    return false;
}

void BaseShape::SetDefaultParams(KeyFrame&, bool)
{
}

void BaseShape::ResetToDefaults()
{
    MetaFrame* frame = GetMetaFrame();
    if (frame == nullptr)
        return;
    // Clearing first drops values that SetDefaultParams does not store. A class that leaves
    // SetDefaultParams alone ends up with a cleared frame, since the base version stores nothing.
    frame->ClearValues();
    SetDefaultParams(*frame, true);
}

void BaseShape::SetSingleFace(bool single)
{
    // The flag is set before the resize because an overriding GetFaceCount may depend on it.
    mSingleFace = single;
    ResizeOwnerChannels();
}

void BaseShape::ResizeOwnerChannels()
{
    if (mOwnerTrack != nullptr)
        mOwnerTrack->GetChannelList().SetCount(GetFaceCount());
}

void BaseShape::DrawMaskedEdges(PixWorld& mask, PixWorld& parent, MetaFrame* frame)
{
    // A fresh matrix is used instead of mMatrix, so transforms gathered there for the shape do not
    // reach the mask's edges.
    Matrix4 matrix(GetHost());
    DVE renderer(GetHost(), frame, matrix, &GetParams(), parent);
    renderer.SetSeeThrough(true);
    renderer.DrawSoftEdged(mask, nullptr);
    renderer.DrawFlat(mask, nullptr);
}

void BaseShape::ClearShapeWorld()
{
    PixWorld* image = GetPixWorld();
    if (image->HasPixels())
        FillRectInBands(GetHost(), *image, image->bounds, 0);
}

PixWorld* BaseShape::GetTargetWorld()
{
    return mImage.HasPixels() ? &mImage : nullptr;
}

void BaseShape::ApplyParentTransforms(Matrix4& matrix, bool centreDepth)
{
    EffectTrackList* list = mOwnerTrack != nullptr ? mOwnerTrack->GetParentList() : nullptr;
    if (list == nullptr)
        return;
    if (MetaFrame* frame = list->GetListFrame())
        matrix.SetFromParams(*frame, centreDepth);
    // The cast gives null for a missing owner as well as for another kind of track, and the climb
    // ends there. Otherwise the container's shape repeats the step with its own parent list: a
    // shape two containers deep visits three lists, the outermost last.
    if (ContainerTrack* container = dynamic_cast<ContainerTrack*>(list->GetOwningTrack())) {
        if (BaseShape* shape = container->GetShape())
            shape->ApplyParentTransforms(matrix, centreDepth);
    }
}

void BaseShape::CompositeIntoParent()
{
    if (!mImage.HasPixels())
        return;
    // The filters change mImage itself, so they must finish before it is composited. They run even
    // when there turns out to be no parent image.
    RenderTracks();
    PixWorld* parent = mOwnerTrack != nullptr ? mOwnerTrack->GetParentImage() : nullptr;
    if (parent == nullptr || !parent->HasPixels())
        return;
    // A parent of its own buffer takes the image in bands on the host's pool, the same pixels as
    // the plain composite; one sharing the image's memory keeps the plain composite's row order.
    if (PixelsOverlap(mImage, *parent)) {
        mImage.CompositeLit(parent, GetMaskImage(), mImage.bounds, mImage.bounds, 255, nullptr);
    } else {
        PixWorldCompositor compositor(GetHost());
        compositor.CompositeInBands(&mImage, parent, GetMaskImage(), mImage.bounds, mImage.bounds, 255, nullptr);
    }
}

Channel* BaseShape::GetChannel(int16_t n) const
{
    return mOwnerTrack != nullptr ? mOwnerTrack->GetChannel(n) : nullptr;
}

PixWorld* BaseShape::GetMaskImage() const
{
    return mOwnerTrack != nullptr ? mOwnerTrack->GetMaskImage() : nullptr;
}

MetaFrame* BaseShape::GetMetaFrame() const
{
    return mOwnerTrack != nullptr ? mOwnerTrack->GetListFrame() : nullptr;
}

void BaseShape::GetSourceQuad(FloatQuad quad) const
{
    if (Channel* first = GetChannel(1)) {
        first->ScaleToHostFrame(quad);
        return;
    }
    Rect r = {0, 0, 0, 0};
    PixWorld* parent = mOwnerTrack != nullptr ? mOwnerTrack->GetParentImage() : nullptr;
    if (parent != nullptr)
        parent->GetBounds(&r);
    // Corners run clockwise from the top left. A parent of 480 rows by 720 columns at the origin
    // gives (0, 0), (0, 720), (480, 720), (480, 0) as (v, h); with no parent all four are zero.
    quad[0].v = r.top;
    quad[0].h = r.left;
    quad[1].v = r.top;
    quad[1].h = r.right;
    quad[2].v = r.bottom;
    quad[2].h = r.right;
    quad[3].v = r.bottom;
    quad[3].h = r.left;
}
