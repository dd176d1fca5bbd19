// The particles: small tiles of the source picture, one per grid cell, drawn each frame at a
// position of their own. Positions are 24.8 fixed point (pixels x 256); the pixel of a position is
// the value shifted right by 8 with sign. Particles live in arrays of one concrete class;
// NextInList and ListElement step by the element size of that class.
#pragma once
#include "imaging/PixWorld.h"

#include <cstdint>

class ParticleAlphaMap;
class ParticleMap;
class ScatterMap;

// Destination rows a drawing call may write: top up to bottom (exclusive). The picture a particle
// shows does not depend on the clip, so drawing a frame in bands gives the picture of one pass.
struct RowClip {
    int32_t top;
    int32_t bottom;
};

class Particle {
public:
    Particle() = default;
    virtual ~Particle() = default;

    virtual bool IsVisible() const { return true; }
    virtual void Move(int32_t time) = 0;
    virtual Particle* NextInList() = 0;
    virtual Particle* ListElement(int32_t n) = 0;
    // The particle's look at its sub-pixel position, into an image of the map's particle-image
    // size; true when the caller is to composite it. opacity is 8.8 (65280 full).
    virtual bool RenderResampled(uint32_t* image, int32_t width, int32_t height, const PixWorld& source,
                                 int32_t opacity, const ParticleAlphaMap& alpha) const;

    // The map, and the home position with its low 8 bits cleared; the current position stays.
    void Place(int32_t px, int32_t py, ParticleMap* owner)
    {
        map = owner;
        homeX = px & ~255;
        homeY = py & ~255;
    }

    // Composites an image of the map's image size over dest at the particle's pixel position.
    void CompositeImage(PixWorld& dest, const uint32_t* image, RowClip clip) const;
    // Copies the particle's tile of source to its position in dest.
    void CopyTile(PixWorld& dest, const PixWorld& source, RowClip clip) const;
    // The same through the alpha map, blended over dest.
    void CopyTileMasked(PixWorld& dest, const PixWorld& source, const ParticleAlphaMap& alpha,
                        RowClip clip) const;
    // FillBlock at the map's image size, then CompositeImage, in one pass without the image where
    // the particle has no shape; scratch holds the image otherwise. False when nothing is drawn.
    bool DrawBlock(PixWorld& dest, const PixWorld& source, int32_t level, uint32_t* scratch, RowClip clip) const;
    // Best quality: RenderResampled with the map's alpha map and its answer; draft: true, no work.
    bool RenderResampledIfBest(uint32_t* image, int32_t width, int32_t height, const PixWorld& source,
                               int32_t opacity) const;

    ParticleMap* map = nullptr;
    int32_t homeX = 0;
    int32_t homeY = 0;
    int32_t x = 0;
    int32_t y = 0;

protected:
    Particle(const Particle&) = default;
    Particle& operator=(const Particle&) = default;

    // The block of the particle shifted by its fractions, at opacity level (1 full, else 0..255),
    // shaped by the alpha map when it is ready. False, block untouched, when it is not drawn.
    bool FillBlock(uint32_t* block, int32_t w, int32_t h, const PixWorld& source, int32_t level,
                   const ParticleAlphaMap& alpha) const;
    // The top left pixel of the source window a w x h block is made from; false when the block is
    // not drawn.
    bool BlockWindow(int32_t w, int32_t h, const PixWorld& source, int32_t* left, int32_t* top) const;
};

class ScatterParticle : public Particle {
public:
    ScatterParticle() = default;
    ~ScatterParticle() override = default;

    // Gather test: false once the particle has crossed the map's centre lines on both axes (or
    // barely moves on an axis) while the map hides gathered particles.
    bool IsVisible() const override;
    void Move(int32_t time) override;
    Particle* NextInList() override { return this + 1; }
    Particle* ListElement(int32_t n) override { return this + n; }
    // Uses the map's opacity level; the argument is not read.
    bool RenderResampled(uint32_t* image, int32_t width, int32_t height, const PixWorld& source,
                         int32_t opacity, const ParticleAlphaMap& alpha) const override;

    void MoveLinear(int32_t time);
    void MoveOrbit(int32_t time);
    void ApplyZoomDriftBounce();

    const ScatterMap* Scatter() const;

    int32_t stepX = 0;
    int32_t stepY = 0;
    int32_t driftStepX = 0;
    int32_t driftStepY = 0;
    int32_t orbitRadius = 0;
};
