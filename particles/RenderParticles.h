// The particle render entry of the two particle filters: cuts the source into a grid of particles,
// sets them in motion as a closed-form function of the scatter amount and the seed, and draws them
// into the destination. The same record always gives the same picture, on one thread or several.
#pragma once
#include <cstdint>

class Host;
class PixWorld;

struct ParticleParams {
    int32_t count = 40;          // particles asked for
    float xyRatio = 500.0f;      // cell shape: |x| <= 1 square, more columns for larger values
    float scatter = 1000.0f;     // the particle system's clock; 0 draws the source, no particles
    float speed = 500.0f;
    float variance = 0.5f;
    float gravity = 0.0f;
    uint8_t velocityType = 0;    // 0 Random, 1 Straight, 2 Centripetal, 3 Centrifuge, 4/5 Spiral CW/CCW
    float centerX = 0.5f;        // fractions of the frame
    float centerY = 0.5f;
    float direction = 90.0f;     // degrees, the "Direction" parameter plus 90
    float radius = 1.0f;
    float power = 0.0f;
    uint8_t gravityType = 1;     // 0 Random, 1 Straight, 2 Centripetal, 3 Centrifuge
    float gravityX = 0.5f;
    float gravityY = 0.5f;
    float gravityDirection = 180.0f;
    uint8_t stopAtCenter = 0;
    uint8_t alphaOnly = 0;       // particles show the picture under their current position
    uint8_t reflectAtEdges = 0;
    uint8_t keepSource = 0;
    int32_t hasShape = 0;
    uint8_t useAlphaChannel = 1;
    uint8_t invert = 0;
    float fullAge = 1000.0f;     // scatter at which the shape reaches its exact outline
    uint8_t shapeFit = 0;
    PixWorld* shape = nullptr;
    int32_t seed = 0;
    int16_t sizeTweak = 1;       // extra overlap of each particle, pixels
    float density = 1.0f;
    float frameSize = 1.0f;      // drawn size relative to the cell
    float opacity = 100.0f;      // percent
    uint8_t wipe = 0;            // 0 none; 1 staggered, times held at 0; 2 staggered, times may be negative
    float wipeAngle = 0.0f;      // degrees
    float wipeSpan = 10000.0f;
    uint8_t zOrder = 0;          // 0 first to last, 1 last to first, 2 random
};

// The columns-to-rows ratio of the grid for the record's xyRatio and count.
float ParticleGridAspect(float xyRatio, int32_t count);
// Time units per 1/256 pixel of travel at a speed over a source of that width; never 0.
int32_t ParticleBasePeriod(float speed, int32_t sourceWidth);

// The last two arguments (whether the host has a worker pool, and 0) change nothing: the engine
// asks the host for its pool itself.
void RenderParticles(Host* host, PixWorld* source, PixWorld* destination, const ParticleParams* params,
                     bool hasPool = false, int32_t mode = 0);
