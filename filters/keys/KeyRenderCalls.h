// The routines the key filters' renders call after reading their parameters: the matte softener
// and the three linear key routines, each answering false when it could not key for want of
// memory. The renders go through this table so that a test can put
// recording stand-ins in their place and see the arguments and the order of the calls.
#pragma once
#include <cstdint>

class Host;
class PixWorld;

struct KeyRenderCalls {
    void (*matteEdge)(PixWorld& world, int32_t radiusH, int32_t radiusV, bool fieldRendering);
    bool (*linearLumaKey)(Host* host, PixWorld* source, PixWorld* destination, float threshold, float similarity,
                          float softness, uint8_t keyType, uint8_t keyFrom, float left, float top, float right,
                          float bottom, uint8_t region, uint8_t elsewhereTransparent);
    bool (*linearColorKey)(Host* host, PixWorld* source, PixWorld* destination, float similarity, float redWeight,
                           float greenWeight, float blueWeight, float softness, uint32_t keyColour, float left,
                           float top, float right, float bottom, uint8_t region, uint8_t elsewhereTransparent,
                           uint8_t outputStep, uint8_t colourMatch);
    bool (*twoWayKey)(Host* host, PixWorld* source, PixWorld* destination, float similarity, float keepSimilarity,
                      float softness, uint32_t keyColour, uint32_t keepColour, float left, float top, float right,
                      float bottom, uint8_t region, uint8_t elsewhereTransparent);
};

const KeyRenderCalls& GetKeyRenderCalls();
// Test seam: the renders use `calls` until this is called again with null.
void SetKeyRenderCallsForTest(const KeyRenderCalls* calls);
