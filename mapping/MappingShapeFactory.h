// The engine's shape factory at the level that knows every kind: the sphere and the cylinder with
// their mappings and the page turn with its curl; every other kind from the shapes library.
#pragma once
#include <cstdint>

class BaseShape;
class ContextDependent;
class EffectTrack;
class Stream;

// As CreateShape (shapes/ShapeFactory.h), with the drawing sphere, cylinder and page turn.
BaseShape* CreateMappedShape(const ContextDependent& context, int32_t kind, EffectTrack* owner, Stream* stream);

// Makes CreateMappedShape the engine's shape factory. Run once at load.
void InstallMappingShapeFactory();
