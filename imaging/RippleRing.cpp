/*
 * Finds where each row distance from a centre cuts a rotated ellipse and stores the cut as a
 * column span. InitRippleRing copies the geometry and allocates the arrays, BuildRippleRingProfile
 * fills them from that copy, and FreeRippleRing releases them.
 */
#include "imaging/RippleRing.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "imaging/FixedMath.h"
#include "imaging/PixWorld.h"
#include "imaging/SineTable.h"

// Existing array pointers are overwritten, not freed, so free a used ring before initialising it
// again.
RippleRing* InitRippleRing(RippleRing* ring, const Point* centre, uint8_t doubleRows, const PixWorld* image,
                           float radius, float aspect, float angle)
{
    ring->centre = *centre;
    ring->doubleRows = doubleRows;
    ring->radius = radius;
    ring->aspect = aspect;
    ring->angle = angle;
    ring->imageHeight = image->Height();
    ring->imageWidth = image->Width();
    const int32_t v = centre->v;
    // Reaches the farther image edge: v = 30 and H = 100 give max(30, 69) + 1 = 70.
    ring->count = std::max(v, ring->imageHeight - 1 - v) + 1;
    const size_t n = ring->count > 0 ? size_t(ring->count) : 0;
    ring->spanLow = new (std::nothrow) int32_t[n];
    ring->spanHigh = new (std::nothrow) int32_t[n];
    ring->spanValid = new (std::nothrow) uint8_t[n];
    ring->ok = ring->spanLow && ring->spanHigh && ring->spanValid;
    if (!ring->ok)
        FreeRippleRing(ring);
    return ring;
}

// Deleting null is harmless, so this also clears a partial allocation and can run twice.
void FreeRippleRing(RippleRing* ring)
{
    delete[] ring->spanLow;
    delete[] ring->spanHigh;
    delete[] ring->spanValid;
    ring->spanLow = nullptr;
    ring->spanHigh = nullptr;
    ring->spanValid = nullptr;
    ring->ok = 0;
}

void BuildRippleRingProfile(RippleRing* ring)
{
    if (!ring->ok)
        return;
    const float s = WaveShapeValue(ring->angle, &gSineTable);
    const float c = WaveShapeValue(ring->angle + 90.0f, &gSineTable);
    const float k = ring->aspect * ring->aspect;
    // A, B and C form A x^2 + B x + C = 0 for column offset x at row distance t.
    const float A = s * s * k + c * c;
    const float r2k = ring->radius * ring->radius * k;
    const float cross = c * c * k + s * s;
    const int32_t W = ring->imageWidth;
    const int32_t H = ring->imageHeight;
    const int32_t v = ring->centre.v;
    const int32_t h = ring->centre.h;

    for (int32_t i = 0; i < ring->count; ++i) {
        float t = float(i) + 0.5f;
        if (ring->doubleRows)
            t *= 2.0f;
        const float B = (k - 1.0f) * s * c * t * 2.0f;
        const float C = t * t * cross - r2k;
        const float disc = B * B - 4.0f * A * C;
        int32_t low = 0, high = 0;
        bool valid = disc >= 0.0f;
        if (valid) {
            const float root = std::sqrt(disc);
            const float d1 = (-B - root) / (2.0f * A);
            const float d2 = (-B + root) / (2.0f * A);
            // With s = 0, c = 1, radius 10 and aspect 2, i = 5 gives t = 5.5 and roots near -16.7
            // and 16.7, kept as -16 and 17.
            low = std::max(-W, int32_t(d1));
            high = std::min(W, int32_t(d2 + 0.999f));
            valid = low <= W && high >= -W;
        }
        if (!valid) {
            // The span entries stay unwritten here, so check spanValid before reading them.
            ring->spanValid[i] = 0;
            continue;
        }
        ring->spanValid[i] = 1;
        low += W;
        high += W;
        // The row above reads column j as grid column j - (W - h); the row below mirrors through
        // the middle of the centre pixel and reads it as grid column (W + h + 1) - j. Grid columns
        // run from 0 to W.
        if (v - i < 0) {
            low = std::max(low, h + 1);
            high = std::min(high, W + h + 1);
        } else if (v + i < H) {
            // One span serves both rows, so its limits cover both: W = 100, h = 30 give 70..170
            // above and 31..131 below, together 31..170.
            low = std::max(low, std::min(W - h, h + 1));
            high = std::min(high, std::max(W + h + 1, 2 * W - h));
        } else {
            low = std::max(low, W - h);
            high = std::min(high, 2 * W - h);
        }
        // Clamping can leave low above high while spanValid stays 1.
        ring->spanLow[i] = low;
        ring->spanHigh[i] = high;
    }
}
