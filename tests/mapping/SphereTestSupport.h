// Sphere supports for the mapping tests, built as the sphere's render core builds them for a
// closed wrap: the image's height from pole to pole, its width once round (wrap mode 0) or across
// the front half (other modes), seen from four radii away.
#pragma once
#include "imaging/PixWorld.h"
#include "imaging/SampledPixWorld.h"
#include "mapping/SphereSupport.h"
#include "port/TryAllocate.h"
#include "tests/support/PixWorldHelpers.h"

#include <cmath>
#include <memory>

namespace sphere_test {

struct Pass {
    int width = 64, height = 64;  // destination
    PixWorld* source = nullptr;   // the caller's
    float scale = 1.0f;           // sphere radius = source height x scale / pi
    float wrap = 1.0f;
    uint8_t wrapMode = 0;
    bool back = false;
    bool best = true;
    float tumble = 0, rotate = 0, spin = 0;
    float ambient = 100, diffuse = 0, specular = 0;
    uint32_t lightColour = 0xFFFFFFFFu;
    uint8_t specularMode = 0;
    float offsetX = 0, offsetY = 0;
    float cropLeft = -1, cropTop = -1, cropRight = -1, cropBottom = -1;  // -1: the whole source
    bool composite = false;
    int32_t opacity = 255;
};

// A support with its destination and sampler; the images outlive it.
struct Built {
    std::unique_ptr<PixWorld> destination;
    std::unique_ptr<SampledPixWorld> sampler;
    std::unique_ptr<SphereSupport> support;
};

inline Built Build(Host* host, const Pass& p)
{
    const float pi = 3.14159265f;
    Built b;
    const Rect r = pixworld_test::Frame(p.width, p.height);
    b.destination = std::make_unique<PixWorld>(&r);
    pixworld_test::Fill(*b.destination, 0);
    const int ws = p.source->Width(), hs = p.source->Height();
    b.sampler = std::make_unique<SampledPixWorld>(*p.source, hs, ws, 0, p.best ? 0 : 2);
    const float radius = float(hs) * p.scale / pi;
    const float distance = 4.0f * radius;
    const float apparent = distance * std::tan(std::asin(radius / distance));
    const float w = p.wrap;
    const float rv = float(hs) / (pi * w);
    const float rh = p.wrapMode == 0 ? rv * (1 - w) + float(ws) / (2 * pi) : rv * (1 - w) + float(ws) / pi;
    const float start = p.wrapMode == 0 ? pi - (float(ws) / rh) * 0.5f : pi / 2 - (float(ws) / rh) * 0.5f;
    const Point centre = {int16_t(p.height / 2), int16_t(p.width / 2)};
    b.support = std::make_unique<SphereSupport>(
        host, b.sampler.get(), radius, distance, p.height, p.width, hs, ws, apparent, p.back ? 1 : 0, centre,
        p.best ? 1 : 0, w, pi * (1 - w) * 0.5f, start, float(hs) / (pi * w), rh, p.wrapMode, p.best ? 0 : 2, p.source,
        p.tumble, p.rotate, p.spin, p.ambient, p.diffuse, p.specular, p.lightColour, p.width * 0.25f,
        p.height * 0.25f, float(p.width), 6.0f, p.specularMode, p.offsetX, p.offsetY, 1.0f,
        p.cropLeft < 0 ? 0.0f : p.cropLeft, p.cropTop < 0 ? 0.0f : p.cropTop,
        p.cropRight < 0 ? float(ws) : p.cropRight, p.cropBottom < 0 ? float(hs) : p.cropBottom, 0,
        b.destination.get(), p.composite ? 1 : 0, p.opacity, 0, 1);
    return b;
}

// A card whose pixel tells where it came from: blue = 3 x column, green = 3 x row, opaque.
inline std::unique_ptr<PixWorld> PositionCard(int width, int height)
{
    auto w = pixworld_test::FilledWorld(width, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            w->PixelRow(y)[x] = 0xFF000000u | uint32_t((3 * y) & 255) << 8 | uint32_t((3 * x) & 255);
    return w;
}

}  // namespace sphere_test

namespace sphere_test {

// Counted allocations of building the support alone (its images made first).
inline int CountBuildAllocations(Host* host, const Pass& p)
{
    ResetTryAllocationCount();
    Built b = Build(host, p);
    const int count = CountedTryAllocations();
    ResetTryAllocationCount();
    return count;
}

}  // namespace sphere_test
