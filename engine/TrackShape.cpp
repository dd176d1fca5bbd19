/*
 * Forwards shape making to one installed function pointer, so the engine can create shapes without
 * naming their classes.
 */
#include "engine/TrackShape.h"

namespace {

TrackShape::Maker gMaker = nullptr;

}  // namespace

TrackShape::~TrackShape() = default;

void TrackShape::SetMaker(Maker maker)
{
    gMaker = maker;
}

TrackShape* TrackShape::Make(const ContextDependent& context, int32_t kind, EffectTrack* owner, Stream* stream)
{
    return gMaker != nullptr ? gMaker(context, kind, owner, stream) : nullptr;
}
