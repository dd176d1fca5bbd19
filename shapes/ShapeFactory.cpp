/*
 * Maps a shape kind to a newly allocated shape object, and hands that mapping to TrackShape as its
 * maker, so that tracks can create shapes through the installed function.
 */
#include "shapes/ShapeFactory.h"

#include "shapes/CubeShape.h"
#include "shapes/CurviShape.h"
#include "shapes/FlatShape.h"
#include "shapes/TextShape.h"
#include <new>

BaseShape* CreateShape(const ContextDependent& context, int32_t kind, EffectTrack* owner, Stream* stream)
{
    try {
        // The cast drops the higher bytes before the choice, so 258 selects the same case as 2.
        switch (uint8_t(kind)) {
        case kShapeFlat:
        case kShapeFlatOld:
            return new FlatShape(context, stream, owner);
        case kShapeCube:
            return new CubeShape(context, stream, owner);
        case kShapeSphere:
            return new SphereShape(context, stream, owner);
        case kShapeCylinder:
            return new CylinderShape(context, stream, owner);
        case kShapePageTurn:
            return new PageTurnShape(context, stream, owner);
        case kShapeText:
            return new TextShape(context, stream, owner);
        case kShapeFlat2D:
            return new Flat2DShape(context, stream, owner);
        case kShapeContainer3D:
            return new Container3DShape(context, stream, owner);
        default:
            return nullptr;
        }
    } catch (const std::bad_alloc&) {
        // Catches a failed allocation of the object itself and one thrown inside its constructor;
        // other exceptions pass through to the caller.
        return nullptr;
    }
}

void InstallShapeFactory()
{
    TrackShape::SetMaker([](const ContextDependent& context, int32_t kind, EffectTrack* owner,
                            Stream* stream) -> TrackShape* { return CreateShape(context, kind, owner, stream); });
}
