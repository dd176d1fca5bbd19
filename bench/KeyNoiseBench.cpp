// Milliseconds per 720 x 486 frame (the fastest of the frames timed) of the key routines, MultiTone, Posterize and the pixel-noise
// renders, on a host without a worker pool (one thread) and on one with the pool. The chroma key
// and the linear keys run their rows in line groups on the pool; the others run on the calling
// thread, so their two figures differ only by noise. The picture is a keying shot: a backing of
// blue with grain, a colourful subject in the middle and a soft edge between them. Arguments:
// frames per figure (default 50); then optionally "sse2" to hold the HSL key's parts to four lanes.
#include "filters/keys/ChromaKeyFilter.h"
#include "filters/keys/ColorKeyTable.h"
#include "filters/keys/HslKeyParts.h"
#include "filters/keys/LumaKeyTable.h"
#include "filters/keys/TwoWayKeyTable.h"
#include "filters/renders/MultiToneFilter.h"
#include "filters/renders/PixelNoiseFilters.h"
#include "filters/renders/PosterizeFilter.h"
#include "imaging/ReferenceRandom.h"
#include "bench/BenchHost.h"
#include "bench/BenchTable.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

FilterGeneralSettings AllPixels()
{
    FilterGeneralSettings s{};
    s.colour = 0xFF000000u;
    s.pixelAspect = 1.0f;
    s.aspectMapping = 1;
    return s;
}

uint32_t Mix(uint32_t a, uint32_t b, int w)  // w of 256 toward b
{
    uint32_t out = 0xFF000000u;
    for (int s = 0; s < 24; s += 8) {
        const int x = int((a >> s) & 255), y = int((b >> s) & 255);
        out |= uint32_t(x + (((y - x) * w) >> 8)) << s;
    }
    return out;
}

void FillKeyingShot(PixWorld& w)
{
    ReferenceRandom random(5);
    const double cx = 360, cy = 243, rx = 200, ry = 170;
    for (int y = 0; y < w.Height(); ++y)
        for (int x = 0; x < w.Width(); ++x) {
            const uint32_t grain = uint32_t(random.Next()) & 15u;
            const uint32_t backing = 0xFF000000u | (50 + grain) << 16 | (75 + grain) << 8 | (160 + grain);
            const uint32_t subject = 0xFF000000u | uint32_t(x * 255 / 720) << 16 | uint32_t(200 - y * 150 / 486) << 8 |
                                     uint32_t((x + y) * 120 / 1206 + grain);
            const double d = std::sqrt((x - cx) * (x - cx) / (rx * rx) + (y - cy) * (y - cy) / (ry * ry));
            // Inside the subject, a soft edge 0.15 wide, then the backing.
            const int w8 = d < 0.9 ? 0 : (d > 1.05 ? 256 : int((d - 0.9) / 0.15 * 256));
            w.PixelRow(y)[x] = Mix(subject, backing, w8);
        }
}

// The fastest of the timed frames: on a shared machine the others measure the neighbours too.
double MillisecondsPerFrame(PixWorld& image, PixWorld& original, int frames, const std::function<void()>& render)
{
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    double best = 1e30;
    image.CopyFrom(original);
    render();  // warm-up, untimed
    for (int i = 0; i < frames; ++i) {
        image.CopyFrom(original);
        QueryPerformanceCounter(&start);
        render();
        QueryPerformanceCounter(&end);
        best = std::min(best, double(end.QuadPart - start.QuadPart));
    }
    return best * 1000.0 / double(frequency.QuadPart);
}

}  // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    const Rect bounds{0, 0, 486, 720};
    PixWorld image(&bounds), original(&bounds);
    FillKeyingShot(original);
    BenchTestHost single;
    BenchTestHost pooled(BenchProcessors());
    pooled.SetMultiprocessing(true);
    for (TestHost* h : {&single, &pooled}) {
        h->SetFrameSize(720, 486);
        *h->GetFrameWorld() = image;  // full size: the noise field is the frame
    }
    const FilterGeneralSettings all = AllPixels();
    PixWorld* p = &image;
    PixWorld* o = &original;  // the key routines' source, as the filters' copy
    const uint32_t key = 0xFF3C50A0u, keep = 0xFFC08040u;
    const uint32_t colours[5] = {0, 0xFF1B394Eu, 0xFF397394u, 0xFFA55210u, 0xFFFFFFFFu};
    const uint8_t plain[5] = {kStopColor, kStopColor, kStopColor, kStopColor, kStopColor};
    const uint8_t source[5] = {kStopColor, kStopSource, kStopColor, kStopColor, kStopColor};
    float positions[5];
    MultiToneStopPositions(128, 50, 50, positions);
    const int32_t levels[3] = {6, 6, 6}, swaps[3] = {3, 3, 3};

    PixelNoiseSettings luma;
    luma.strength = 0.5f;
    luma.amountRed = luma.amountGreen = luma.amountBlue = 50;
    luma.linked = luma.clip = true;
    PixelNoiseSettings lumaAll = luma;
    lumaAll.strength = 1.0f;
    PixelNoiseSettings none = luma;
    none.strength = 0.0f;
    PixelNoiseSettings rgb = luma;
    rgb.linked = false;
    rgb.amountGreen = 30;
    PixelNoiseSettings ink;
    ink.kind = NoiseKind::Ink;
    ink.strength = 0.5f;
    ink.ink = 0xFFFF8000u;
    ink.minOpacity = 128;
    ink.maxOpacity = 256;
    PixelNoiseSettings alpha;
    alpha.kind = NoiseKind::Alpha;
    alpha.strength = 0.5f;
    alpha.amount = 50;
    alpha.action = 2;

    struct Entry {
        const char* name;
        std::function<void(Host*)> run;
    };
    const Entry entries[] = {
        {"Chroma Key", [&](Host* h) { ChromaKeyRender(h, p, key, 100, 150, 100, 100, 50, 40, 50, 50, 150, bounds); }},
        {"Linear Luma Key", [&](Host* h) { LinearLumaKeyRows(h, o, p, 100, 0, 50, 0, 0, 0, 0, 720, 486, 0, 1); }},
        {"Linear Color Key RGB",
         [&](Host* h) { LinearColorKeyRows(h, o, p, 40, 0, 0, 0, 10, key, 0, 0, 720, 486, 0, 1, 0, 0); }},
        {"Linear Color Key weighted",
         [&](Host* h) { LinearColorKeyRows(h, o, p, 40, 30, 0, 60, 10, key, 0, 0, 720, 486, 0, 1, 0, 0); }},
        {"Linear Color Key HSL",
         [&](Host* h) { LinearColorKeyRows(h, o, p, 40, 0, 0, 0, 10, key, 0, 0, 720, 486, 0, 1, 0, 1); }},
        {"Linear Color Key oval",
         [&](Host* h) { LinearColorKeyRows(h, o, p, 40, 0, 0, 0, 10, key, 100, 50, 620, 436, 2, 1, 0, 0); }},
        {"Two Way Key", [&](Host* h) { TwoWayKeyRows(h, o, p, 40, 30, 10, key, keep, 0, 0, 720, 486, 0, 1); }},
        {"MultiTone",
         [&](Host* h) { RunMultiToneFilter(h, p, p, all, 0, colours, plain, positions, p, 0, 0, 0); }},
        {"MultiTone with a Source stop",
         [&](Host* h) { RunMultiToneFilter(h, p, p, all, 0, colours, source, positions, p, 0, 0, 0); }},
        {"Posterize", [&](Host* h) { PosterizeRender(h, p, all, levels, 0, swaps, 7, 0); }},
        {"Luma Pixel Noise", [&](Host* h) { PixelNoiseRender(h, p, all, luma); }},
        {"Luma Pixel Noise, every pixel", [&](Host* h) { PixelNoiseRender(h, p, all, lumaAll); }},
        {"Pixel noise of no pixel", [&](Host* h) { PixelNoiseRender(h, p, all, none); }},
        {"RGB Pixel Noise", [&](Host* h) { PixelNoiseRender(h, p, all, rgb); }},
        {"Spray Paint Noise", [&](Host* h) { PixelNoiseRender(h, p, all, ink); }},
        {"Alpha Pixel Noise", [&](Host* h) { PixelNoiseRender(h, p, all, alpha); }},
    };
    if (argc > 2 && std::strcmp(argv[2], "sse2") == 0)
        SetHslKeyLaneLimit(4);
    PrintBenchHeading("key_noise", "keys, MultiTone, Posterize and pixel noise, 720x486, ms per frame (fastest)", BenchPoolThreads(pooled), frames);
    for (const Entry& e : entries) {
        const double one = MillisecondsPerFrame(image, original, frames, [&] { e.run(&single); });
        const uint32_t a = FrameChecksum(image);
        const double pool = MillisecondsPerFrame(image, original, frames, [&] { e.run(&pooled); });
        const uint32_t b = FrameChecksum(image);
        PrintBenchRow("key_noise", e.name, one, pool, ChecksumNote(a, b).text);
    }
    return 0;
}
