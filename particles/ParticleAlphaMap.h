// The particle shape: an 8-bit coverage mask the size of one particle with a one-pixel border of
// zeros, built once per render from a shape picture and then read by every particle's drawing
// (0 removes the pixel, 255 keeps it, values between scale its alpha). Read-only once built, so
// the draw jobs of several threads read it at once.
#pragma once
#include "base/HostDependent.h"
#include "imaging/PixWorld.h"

#include <cstdint>

class Particle;

class ParticleAlphaMap : public HostDependent {
public:
    explicit ParticleAlphaMap(Host* host) : HostDependent(host) {}
    ~ParticleAlphaMap() override;

    // The mask of a w x h particle (w, h >= 1) from the whole source picture, grown (positive) or
    // shrunk (negative) by growAmount pixels in 16.16. Not ready afterwards when the source has no
    // pixels. An allocation failure releases everything and is passed on as the engine's memory
    // exception.
    void Build(const PixWorld& source, int32_t w, int32_t h, uint8_t useAlphaChannel, uint8_t invert,
               int32_t growAmount);

    // Entry at column x, row y of the bordered mask: (1, 1) is the first particle pixel.
    uint8_t GetAlpha(int32_t x, int32_t y) const { return alpha[y * width + x]; }

    // Multiplies each block pixel's alpha by the mask sampled with the four sub-pixel weights
    // (made from the particle's fractions, in the order W00, W01, W10, W11). False, nothing
    // changed, when the map is not ready. The block has at most w + 1 columns and h + 1 rows.
    bool ApplyAlpha(uint32_t* block, int32_t columns, int32_t rows, int16_t a1, int16_t a2, int16_t a3,
                    int16_t a4) const;

    // The w x h picture of the particle's home cell out of the source, masked when ready; pixels
    // past the source's right or bottom edge are transparent black. Always true.
    bool CopyMaskedBlock(const PixWorld& source, const Particle& particle, uint32_t* block, int32_t w,
                         int32_t h) const;

    ParticleAlphaMap(const ParticleAlphaMap&) = delete;
    ParticleAlphaMap& operator=(const ParticleAlphaMap&) = delete;

    uint8_t* alpha = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t size = 0;
    uint8_t useAlphaChannel = 1;
    uint8_t invert = 0;
    uint8_t ready = 0;

private:
    void Release();
};
