// Makes the shape of a shape kind for a shape track.
#pragma once
#include <cstdint>

class BaseShape;
class ContextDependent;
class EffectTrack;
class Stream;

// Only the low byte of `kind` counts: 0 to 8 make the shape of that kind (5 an old flat card),
// reading its parameter block and records from the stream when one is given; any other kind, and no
// memory, give null. `context` is any object of the effect.
BaseShape* CreateShape(const ContextDependent& context, int32_t kind, EffectTrack* owner, Stream* stream);

// Makes CreateShape the engine's shape factory (TrackShape::Make). Run once at load.
void InstallShapeFactory();
