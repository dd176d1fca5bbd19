// Milliseconds per 720 x 486 frame of the lit composite (a shape's image with a soft edge over an
// opaque frame), unlit and lit, with and without a mask, at opacity 255 and 127: on the calling
// thread and cut into bands on the host's worker pool. The light is a cheap one of the bench's
// own, so the figures show the composite's cost rather than a light's.
#include "bench/BenchHost.h"
#include "bench/BenchTable.h"
#include "imaging/PixWorld.h"
#include "imaging/PixWorldCompositor.h"
#include "imaging/PixelLight.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const int kWidth = 720;
const int kHeight = 486;

// Scales B, G, R by 200/256; alpha stays.
class DimmingLight : public PixelLight {
public:
    bool Shades() const override { return true; }
    void ShadePixel(uint32_t* pixel, float, float) override
    {
        const uint32_t p = *pixel;
        uint32_t out = p & 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8)
            out |= (((p >> shift) & 255u) * 200u >> 8) << shift;
        *pixel = out;
    }
};

double Now()
{
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return double(counter.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

struct Case {
    const char* name;
    bool lit;
    bool masked;
    uint16_t opacity;
};

// An opaque ellipse whose alpha falls to 0 over its outer 12 pixels; clear outside.
void FillShape(PixWorld& w)
{
    const double cx = kWidth / 2.0, cy = kHeight / 2.0, rx = kWidth * 0.42, ry = kHeight * 0.42;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double dx = (x - cx) / rx, dy = (y - cy) / ry;
            const double inside = (1.0 - std::sqrt(dx * dx + dy * dy)) * std::min(rx, ry) / 12.0;
            const uint32_t a = inside >= 1.0 ? 255u : inside <= 0.0 ? 0u : uint32_t(inside * 255.0);
            w.PixelRow(y)[x] = a << 24 | uint32_t((x * 7 + y * 3) & 0xFFFFFF);
        }
}

// A left third clear, a middle ramp and a right third full.
void FillMask(PixWorld& w)
{
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int ramp = (x - kWidth / 3) * 255 / (kWidth / 3);
            w.PixelRow(y)[x] = uint32_t(std::max(0, std::min(255, ramp))) << 24;
        }
}

void FillFrame(PixWorld& w)
{
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            w.PixelRow(y)[x] = 0xFF000000u | uint32_t((x * 131 + y * 17) & 0xFFFFFF);
}

}  // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const Rect bounds{0, 0, int16_t(kHeight), int16_t(kWidth)};
    PixWorld source(&bounds), destination(&bounds), mask(&bounds);
    FillShape(source);
    FillFrame(destination);
    FillMask(mask);
    DimmingLight light;

    BenchTestHost serial;
    BenchTestHost pooled(BenchProcessors());
    pooled.SetMultiprocessing(true);

    const Case cases[] = {
        {"unlit", false, false, 255}, {"unlit", false, false, 127}, {"unlit masked", false, true, 255},
        {"unlit masked", false, true, 127}, {"lit", true, false, 255}, {"lit", true, false, 127},
        {"lit masked", true, true, 255}, {"lit masked", true, true, 127},
    };
    PrintBenchHeading("lit_composite", "a soft shape over a 720x486 frame, ms per frame (mean)",
                      BenchPoolThreads(pooled), frames);
    for (const Case& c : cases) {
        PixWorld* m = c.masked ? &mask : nullptr;
        PixelLight* l = c.lit ? &light : nullptr;
        // Each run lays the shape over the same frame as many times, so that the checksums compare.
        FillFrame(destination);
        source.CompositeLit(&destination, m, bounds, bounds, c.opacity, l);  // warm-up
        double start = Now();
        for (int i = 0; i < frames; ++i)
            source.CompositeLit(&destination, m, bounds, bounds, c.opacity, l);
        const double single = (Now() - start) / frames;
        const uint32_t a = FrameChecksum(destination);
        FillFrame(destination);
        PixWorldCompositor compositor(&pooled);
        compositor.CompositeInBands(&source, &destination, m, bounds, bounds, c.opacity, l);
        start = Now();
        for (int i = 0; i < frames; ++i)
            compositor.CompositeInBands(&source, &destination, m, bounds, bounds, c.opacity, l);
        const double pool = (Now() - start) / frames;
        const uint32_t b = FrameChecksum(destination);
        char name[40];
        std::snprintf(name, sizeof name, "%s, opacity %d", c.name, int(c.opacity));
        PrintBenchRow("lit_composite", name, single, pool, ChecksumNote(a, b).text);
    }
    return 0;
}
