// Milliseconds per 720 x 486 frame of each colour and tone filter kernel and of the video-level
// clamp, on a host without a worker pool (one thread) and on one with the pool. The colour
// kernels never post work, so their two figures differ only by noise; the clamp posts one job per
// row. Each figure is the fastest of its frames: the machine is shared, and a slow frame measures
// the neighbours. The two figures' frames are taken in turn, a quarter at a time. Arguments: frames per figure (default 50); then optionally "sse2" to hold the HSL
// round trip to SSE2's two double lanes; then optionally a word the names to run must contain.
#include "filters/color/ApplyToneCurve.h"
#include "filters/color/BrightContrastFilter.h"
#include "filters/color/ColorBalanceFilter.h"
#include "filters/color/ColorShiftFilter.h"
#include "filters/color/HSLRender.h"
#include "filters/color/HslAdjustLanes.h"
#include "filters/color/InvertFilter.h"
#include "filters/color/LevelsFilter.h"
#include "filters/color/TintFilter.h"
#include "filters/color/TritoneFilter.h"
#include "filters/pixel/ClampWorldToVideoLevels.h"
#include "imaging/ReferenceRandom.h"
#include "bench/BenchHost.h"
#include "bench/BenchTable.h"

#include <windows.h>

#include <algorithm>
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

// A soft luminance choice, so the weighted path runs.
FilterGeneralSettings SoftLuminance()
{
    FilterGeneralSettings s = AllPixels();
    s.criterion = kChooseLuminance;
    s.low = 40;
    s.high = 200;
    s.softness = 30;
    return s;
}

// A picture rather than pure noise: colour gradients with a little grain, as video has.
void FillPicture(PixWorld& w)
{
    ReferenceRandom random(3);
    for (int y = 0; y < w.Height(); ++y)
        for (int x = 0; x < w.Width(); ++x) {
            const uint32_t grain = uint32_t(random.Next()) & 7u;
            const uint32_t red = (uint32_t(x) * 255u / 720u + grain) & 255u;
            const uint32_t green = (uint32_t(y) * 255u / 486u + grain) & 255u;
            const uint32_t blue = (uint32_t(x + y) * 255u / 1206u + 2 * grain) & 255u;
            w.PixelRow(y)[x] = 0xFF000000u | red << 16 | green << 8 | blue;
        }
}

double MillisecondsPerFrame(PixWorld& image, PixWorld& original, int frames, const std::function<void()>& render)
{
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    double best = 1e300;
    // One frame first, untimed, so tables and caches are warm for every entry alike.
    image.CopyFrom(original);
    render();
    for (int i = 0; i < frames; ++i) {
        image.CopyFrom(original);  // each frame starts from the same picture, not timed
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
    FillPicture(original);
    BenchTestHost single;
    BenchTestHost pooled(BenchProcessors());
    pooled.SetMultiprocessing(true);
    const FilterGeneralSettings all = AllPixels(), soft = SoftLuminance();
    const uint32_t black = 0xFF000000u, middle = 0xFF397394u, white = 0xFFFFFFFFu;
    PixWorld* p = &image;

    struct Entry {
        const char* name;
        std::function<void(Host*)> run;
    };
    const Entry entries[] = {
        {"Levels/Gamma", [&](Host* h) { LevelsRender(h, p, p, p, all, 0, 10, 240, 1.5f, 5, 250, 0, 0); }},
        {"Levels/Gamma, soft chooser", [&](Host* h) { LevelsRender(h, p, p, p, soft, 0, 10, 240, 1.5f, 5, 250, 0, 0); }},
        {"Bright/Contrast", [&](Host* h) { BrightContrastRender(h, p, p, p, all, 0, 20, 30, 0, 0); }},
        {"Bright/Contrast, mix 30", [&](Host* h) { BrightContrastRender(h, p, p, p, all, 30, 20, 30, 0, 0); }},
        {"Color Correction (tone)", [&](Host* h) { ApplyToneCurve(h, p, p, p, all, 0, 10, 20, 16, 235, 0); }},
        {"Color Balance positive", [&](Host* h) { ColorBalanceRender(h, p, p, p, all, 0, 40, -20, 10, 0, 0); }},
        {"Color Balance linear", [&](Host* h) { ColorBalanceRender(h, p, p, p, all, 0, 40, -20, 10, 2, 0); }},
        {"Tint", [&](Host* h) { TintRender(h, p, p, p, all, 0, black, white, 1.0f, 0, 0, 0, 0); }},
        {"Tritone", [&](Host* h) { TritoneRender(h, p, p, p, all, 0, black, middle, white, 128, 1.0f, 0, 0, 0, 0); }},
        {"Shift Channels", [&](Host* h) { ColorShiftRender(h, p, p, all, 0, 2, 1, 0, 4, 0); }},
        {"Invert RGB", [&](Host* h) { InvertRender(h, p, p, p, all, 0, 0, 0); }},
        {"Invert Luminance", [&](Host* h) { InvertRender(h, p, p, p, all, 0, 9, 0); }},
        {"Invert Hue", [&](Host* h) { InvertRender(h, p, p, p, all, 0, 10, 0); }},
        {"Hue/Sat/Lightness", [&](Host* h) { HSLRender(h, p, p, p, all, 0, 40, 20, 10, 0); }},
        {"Video-level clamp", [&](Host* h) { ClampWorldToVideoLevels(p, h); }},
    };
    int next = 2;
    if (argc > next && std::strcmp(argv[next], "sse2") == 0) {
        SetHslAdjustLaneLimit(2);
        ++next;
    }
    const char* only = argc > next ? argv[next] : nullptr;
    char what[160];
    std::snprintf(what, sizeof what,
                  "colour filters and the video-level clamp, 720x486, ms per frame (fastest); HSL on %d double lanes",
                  int(HslAdjustLanesInUse()));
    const int kBlocks = 4;
    const int framesPerBlock = std::max(1, (frames + kBlocks - 1) / kBlocks);
    PrintBenchHeading("color_filter", what, BenchPoolThreads(pooled), framesPerBlock * kBlocks);
    for (const Entry& e : entries) {
        if (only != nullptr && std::strstr(e.name, only) == nullptr)
            continue;
        // One thread and pool in turn, a few blocks of frames each: a process here has slow
        // spells of a tenth of a second or more, and two long runs one after the other could
        // see different ones.
        double one = 1e300, pool = 1e300;
        uint32_t a = 0, b = 0;
        for (int block = 0; block < kBlocks; ++block) {
            one = std::min(one, MillisecondsPerFrame(image, original, framesPerBlock, [&] { e.run(&single); }));
            a = FrameChecksum(image);
            pool = std::min(pool, MillisecondsPerFrame(image, original, framesPerBlock, [&] { e.run(&pooled); }));
            b = FrameChecksum(image);
        }
        PrintBenchRow("color_filter", e.name, one, pool, ChecksumNote(a, b).text);
    }
    return 0;
}
