// The action of a shape track: draws the track's channels (one per face) in 3D space into the
// shape image, runs the shape's own filter tracks over it and composites it into the image of the
// list that holds the track, through the track's mask.
#pragma once
#include "engine/PixMapOwner.h"
#include "engine/TrackAction.h"
#include "engine/TrackShape.h"
#include "port/MacTypes.h"
#include "imaging/FloatPoint.h"
#include "shapes/Matrix4.h"
#include <cstdint>

class Channel;
class EffectTrack;
class EffectTrackList;
class KeyFrame;
class MetaFrame;
class Stream;

class BaseShape : public TrackAction, public PixMapOwner, public TrackShape {
public:
    static constexpr int16_t kRecordVersion = 3;
    // String lists of the face names.
    static constexpr int16_t kFaceListOne = 520;       // item 1 "Face"
    static constexpr int16_t kFaceListPageTurn = 530;  // Front, Flap
    static constexpr int16_t kFaceListCurved = 540;    // Outside, Inside
    static constexpr int16_t kFaceListCube = 550;      // Front, Back, Left, Top, Right, Bottom
    static constexpr int16_t kFaceMenuOne = 1122;

    // `context` is any object of the effect (its host and context are taken). The parameter block
    // and the shape record are read from the stream when one is given; otherwise defaults.
    BaseShape(const ContextDependent& context, Stream* stream, EffectTrack* owner);
    ~BaseShape() override;
    BaseShape(const BaseShape&) = delete;
    BaseShape& operator=(const BaseShape&) = delete;

    // TrackAction.
    void Render() override = 0;
    void ReadStream(Stream& stream) override;
    void WriteStream(Stream& stream) override;

    // PixMapOwner: the filter chain runs over the shape image while the owner track's bit 3 is set;
    // the image always covers the host's frame.
    void RenderTracks() override;
    PixWorld* GetPixWorld() override;

    // TrackShape.
    TrackAction* GetShapeAction() override { return this; }
    PixMapOwner* GetShapeImageOwner() override { return this; }
    BaseShape* GetBaseShape() override { return this; }
    void DrawMaskedEdges(PixWorld& mask, PixWorld& parent, MetaFrame* frame) override;

    virtual void GetTypeName(StringPtr out) const;  // untouched by the abstract classes
    virtual uint8_t GetShapeKind() const = 0;
    virtual int16_t GetFaceMenuId() const;
    virtual void GetFaceName(int16_t face, StringPtr out) const;
    virtual int16_t GetFaceCount() const;
    virtual bool SupportsSeveralFaces() const;
    // Stores the shape's default values with the host's default interpolation.
    virtual void SetDefaultParams(KeyFrame& frame, bool full);
    // Clears every value of the shape's current-values frame, then its full defaults.
    virtual void ResetToDefaults();

    // Stores the flag and makes the owner track's channel count follow the face count.
    void SetSingleFace(bool single);
    bool IsSingleFace() const { return mSingleFace; }

    // The shape image sized to the frame and filled with transparent black.
    void ClearShapeWorld();
    // The image to draw into: the shape image when it holds pixels, else null, and the render is
    // skipped (drawing straight into the host's frame would bypass the mask and any enclosing
    // container, channel or mask image).
    PixWorld* GetTargetWorld();
    // The current values of the track's list, then those of each enclosing 3D container, innermost
    // first, applied to the matrix.
    void ApplyParentTransforms(Matrix4& matrix, bool centreDepth);
    // The filter chain over the shape image, then the image into the parent image through the
    // track's mask. Nothing when the shape image holds no pixels.
    void CompositeIntoParent();

    Channel* GetChannel(int16_t n) const;
    PixWorld* GetMaskImage() const;
    MetaFrame* GetMetaFrame() const;
    void GetSourceQuad(FloatQuad quad) const;

    // The shape's outline in a view mapping (v' = v x scaleV + offsetV, h' = h x scaleH + offsetH):
    // into target, or with the current port's pen when target holds no pixels.
    virtual void DrawOutline(PixWorld& target, float offsetV, float offsetH, float scaleH, float scaleV);
    // The same quads mapped into the caller's array (room for six), nothing drawn.
    virtual void GetOutlineQuads(float offsetV, float offsetH, float scaleH, float scaleV, FloatQuad* quads);
    static void MapQuadToView(float offsetV, float offsetH, float scaleH, float scaleV, FloatQuad quad);
    // Maps the quad, then draws each edge with blue ends and middle, red elsewhere.
    static void DrawQuadOutline(PixWorld& target, float offsetV, float offsetH, float scaleH, float scaleV,
                                FloatQuad quad);

    // The shape record, after the parameter block.
    void ReadShapeRecord(Stream& stream);
    void WriteShapeRecord(Stream& stream);

    EffectTrack* GetOwnerTrack() const { return mOwnerTrack; }
    Matrix4& GetMatrix() { return mMatrix; }
    uint8_t GetOptionByte(int index) const { return mOptionBytes[index]; }
    void SetOptionByte(int index, uint8_t value) { mOptionBytes[index] = value; }

protected:
    // The box of the cube renderer, one quad per face turned toward the camera.
    void DrawBoxOutline(PixWorld& target, float offsetV, float offsetH, float scaleH, float scaleV);
    void GetBoxOutlineQuads(float offsetV, float offsetH, float scaleH, float scaleV, FloatQuad* quads);
    // The values of the track at the current time, and the matrix of the track and its containers.
    void PrepareOutline(bool centreDepth);

    // Item `face` of `listId`, or "Face" in single-face mode.
    void GetListedFaceName(int16_t listId, int16_t face, StringPtr out) const;
    void ResizeOwnerChannels();

    uint8_t mOptionBytes[3] = {0, 0, 0};  // carried through the record; no meaning here
    bool mSingleFace = true;
    EffectTrack* mOwnerTrack;
    Matrix4 mMatrix;
};
