// A light of the shape renderers as the flat compositors see it: three effect flags and a per-pixel
// shade. The full lighting model derives from this.
#pragma once
#include "engine/HostDependent.h"
#include <cstdint>

class Host;

class BaseLight : public HostDependent {
public:
    BaseLight() = default;
    explicit BaseLight(Host* host) : HostDependent(host) {}
    ~BaseLight() override = default;

    // With all three flags clear the light changes nothing, so compositors skip it.
    bool Shades() const { return (effectFlags[0] | effectFlags[1] | effectFlags[2]) != 0; }

    // Rewrites B, G, R of *pixel for the destination position (row, column); alpha stays.
    // Band jobs call this from several threads at once: keep no per-call state in the light.
    virtual void ShadePixel(uint32_t* pixel, float row, float column) = 0;

    uint8_t effectFlags[3] = {0, 0, 0};
};
