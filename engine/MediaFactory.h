// Making, reading and sharing media objects of one effect.
#pragma once
#include <cstdint>

class BaseMedia;
class ContextDependent;
class EffectContext;
class Stream;

// t = 0 a movie without a file, 1 a still picture without a file, 2 a solid colour of the default
// colour, 199 a vector file without a file, any other t a host media for input t - 3 with alpha
// mode a.
BaseMedia* NewMediaOfType(const ContextDependent& owner, uint8_t t, uint8_t a);
// Type byte and media record; the media answered is registered (shared when an equal one is known).
// Null when the stream already holds an error; a record that fails part way still gives its media
// with whatever was read (the stream's error word tells the blob reader).
BaseMedia* ReadMedia(const ContextDependent& owner, Stream& stream);
// The media to use in place of m: m itself when registered or new to the context (then it is linked
// in as the head), else the registered equal media (m is deleted when nothing uses it).
BaseMedia* InternMedia(BaseMedia* m);
// The first registered media that is m or shows the same source; null when none.
BaseMedia* FindEqualMedia(BaseMedia* m);
// used[0..count-1]: whether a host media that something shows takes that input.
void MarkUsedHostInputs(EffectContext* context, uint8_t* used, int32_t count);
