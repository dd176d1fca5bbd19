// The engine-wide counters that number the default names of shape tracks and 3D containers made
// during set-up calls ("Track 3", "3D Container 1"). They start at 0 when the engine is loaded;
// ResetTrackNameCounters (EffectTrack.h) sets both back to 0.
#pragma once
#include "port/MacTypes.h"
#include <cstdint>

enum class TrackNameCounter { kShapeTrack, kContainer };

// Advances the counter and answers its new value.
int32_t NextTrackNumber(TrackNameCounter counter);
int32_t CurrentTrackNumber(TrackNameCounter counter);

// Whether a track named `name` takes a default name: it is empty or exactly the base.
bool NeedsDefaultName(ConstStr255Param name, ConstStr255Param base);
// base followed by number in decimal.
void MakeDefaultName(ConstStr255Param base, int32_t number, StringPtr out);

class EffectTrack;
class Stream;
class TrackShape;

// The kind byte and the shape block of a track record. A track left without a shape (a refused or
// cut-short record) writes the default block of a new shape of its kind instead (a flat card when
// the kind is unknown), so the record it is part of stays readable.
void WriteShapeKindAndBlock(EffectTrack& track, int8_t kind, TrackShape* shape, Stream& stream);
