// The particle grid of one render: the frame cut into columns x rows cells, one particle per cell,
// with the sizes of a cell, of the tile a particle shows and of the particle image the drawing
// fills, and the particle shape's alpha map.
#pragma once
#include "base/HostDependent.h"
#include "imaging/PixWorld.h"
#include "particles/ParticleAlphaMap.h"

#include <cstdint>

class Host;
class RandomOrder;

class ParticleMap : public HostDependent {
public:
    // The grid for about count particles over the frame's bounds; aspect is the wanted ratio of
    // columns to rows (0 or less: square). A null host throws 'nilP'.
    ParticleMap(Host* host, const PixWorld& frame, int32_t count, float aspect, int16_t margin, float tileScale);
    ~ParticleMap() override;

    // Fits the tile to the shape picture, fixes the particle image size and, when build is set,
    // builds the alpha map; answers the alpha map's ready flag. host is not read.
    bool PrepareShape(Host* host, const PixWorld& shape, bool build, uint8_t optionA, uint8_t optionB,
                      float depth, float depthRange, uint8_t fitMode, uint8_t sampleAtCurrent);
    // The shape's grow amount in 16.16 for a depth: a third of the particle image at depth 0,
    // nothing from depthRange on.
    int32_t BlurRadiusForDepth(int32_t depth) const;

    ParticleMap(const ParticleMap&) = delete;
    ParticleMap& operator=(const ParticleMap&) = delete;

    int32_t cellCount = 0;
    int32_t columns = 0;
    int32_t rows = 0;
    Rect frameBounds = {0, 0, 0, 0};
    uint8_t sampleAtCurrent = 0;
    RandomOrder* randomOrder = nullptr;
    ParticleAlphaMap alphaMap;
    uint8_t multiprocessor = 0;
    uint8_t ok = 1;
    int32_t cellWidth = 0;
    int32_t cellHeight = 0;
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
    int32_t imagePixelCount = 0;
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    uint8_t quality = 0;
    int32_t opacity = 1;
    float depthRange = 1000.0f;
    float tileScale = 1.0f;
    int16_t imageMode = 1;
};
