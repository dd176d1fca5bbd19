/*
 * Creates shapes by kind, building three drawing classes itself and passing other kinds to
 * CreateShape; installing it hands the engine a maker that forwards here.
 */
#include "mapping/MappingShapeFactory.h"

#include "effects/pageturn/DrawnPageTurnShape.h"
#include "mapping/DrawnCylinderShape.h"
#include "mapping/DrawnSphereShape.h"
#include "shapes/ShapeFactory.h"

#include <new>

BaseShape* CreateMappedShape(const ContextDependent& context, int32_t kind, EffectTrack* owner, Stream* stream)
{
    try {
        // Only the low byte picks the case, so 257 selects as 1 does, while CreateShape still
        // receives the full kind.
        switch (uint8_t(kind)) {
        case kShapeSphere:
            return new DrawnSphereShape(context, stream, owner);
        case kShapeCylinder:
            return new DrawnCylinderShape(context, stream, owner);
        case kShapePageTurn:
            return new DrawnPageTurnShape(context, stream, owner);
        default:
            return CreateShape(context, kind, owner, stream);
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory yields null; other exceptions reach the caller.
        return nullptr;
    }
}

void InstallMappingShapeFactory()
{
    TrackShape::SetMaker([](const ContextDependent& context, int32_t kind, EffectTrack* owner,
                            Stream* stream) -> TrackShape* { return CreateMappedShape(context, kind, owner, stream); });
}
