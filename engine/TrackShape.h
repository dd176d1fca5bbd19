// What a shape track asks of its shape. The shapes sit in a layer above the engine: BaseShape
// implements this interface, and the shape factory is installed at load. With no factory installed
// a track gets no shape, as for an unknown kind.
#pragma once
#include "port/MacTypes.h"
#include <cstdint>

class BaseShape;
class ContextDependent;
class EffectTrack;
class MetaFrame;
class PixMapOwner;
class PixWorld;
class Stream;
class TrackAction;

// The shape kind, the state byte of a shape track. 5 is an old flat card and answers 0.
enum ShapeKind : uint8_t {
    kShapeFlat = 0,
    kShapeCube = 1,
    kShapeSphere = 2,
    kShapeCylinder = 3,
    kShapePageTurn = 4,
    kShapeFlatOld = 5,
    kShapeText = 6,
    kShapeFlat2D = 7,
    kShapeContainer3D = 8,
    kShapeKindLast = 8
};

class TrackShape {
public:
    virtual ~TrackShape();

    // The shape as the track's action (settings, parameter tree, render, record), as the owner of
    // the shape image and its filter chain, and as itself.
    virtual TrackAction* GetShapeAction() = 0;
    virtual PixMapOwner* GetShapeImageOwner() = 0;
    virtual BaseShape* GetBaseShape() = 0;

    virtual int16_t GetFaceCount() const = 0;
    virtual void GetFaceName(int16_t face, StringPtr out) const = 0;
    // The shape image sized to the frame and filled with transparent black.
    virtual void ClearShapeWorld() = 0;
    // The shape image when it holds pixels, else null.
    virtual PixWorld* GetTargetWorld() = 0;
    // With a mask, the border and shadow follow the mask's alpha, drawn straight into the parent
    // image at the values of frame.
    virtual void DrawMaskedEdges(PixWorld& mask, PixWorld& parent, MetaFrame* frame) = 0;

    // Makes the shape of a kind for a shape track (see ShapeFactory); null for an unknown kind, no
    // memory, or no factory installed.
    using Maker = TrackShape* (*)(const ContextDependent& context, int32_t kind, EffectTrack* owner, Stream* stream);
    static void SetMaker(Maker maker);
    static TrackShape* Make(const ContextDependent& context, int32_t kind, EffectTrack* owner, Stream* stream);
};
