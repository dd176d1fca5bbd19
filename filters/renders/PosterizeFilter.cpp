/*
 * Reduces each colour channel to a few levels by mapping a copy of the target back into it through
 * one 256-entry table per channel. Render reads the parameters and holds them to their ranges,
 * then PosterizeRender makes the copy and the pixel chooser. The Posterize constructor builds all
 * three tables, so Run only has to apply them, and it may be called only after ready has been
 * checked.
 */
#include "filters/renders/PosterizeFilter.h"

#include "base/Host.h"
#include "filters/convolution/WorkImage.h"
#include "filters/keys/KeyArithmetic.h"
#include "imaging/PixWorld.h"
#include "imaging/PixelChooser.h"
#include "imaging/ReferenceRandom.h"

#include <cmath>

namespace {
enum : int32_t {
    kSeedParam = 190,
    kRedLevelsParam = 202,
    kGreenLevelsParam = 203,
    kBlueLevelsParam = 204,
    kBiasParam = 205,
    kRedSwapsParam = 206,
    kGreenSwapsParam = 207,
    kBlueSwapsParam = 208,
};
const int32_t kMaxLevels = 50;
const int32_t kMaxSwaps = 50;
}  // namespace

int32_t RoundedParam(float v)
{
    // The half is added in double: in float, 0.49999997 + 0.5 would round up to 1.0 and give 1
    // instead of 0. 2.5 gives 3 and -2.5 gives -3.
    return TruncSaturated(v > 0.0f ? double(v) + 0.5 : double(v) - 0.5);
}

Posterize::Posterize(Host* host, PixWorld* source, PixWorld* destination, int32_t redLevels, int32_t greenLevels,
                     int32_t blueLevels, float biasIn, int32_t redSwaps, int32_t greenSwaps, int32_t blueSwaps,
                     int32_t seed, float mix, PixWorld* chooserImage, PixelChooser* chooserIn, bool single,
                     int32_t maxDistance)
    : HostDependent(host),
      PixelFilter(source, destination, chooserImage, mix,
                  single ? kPixelModePosterizeOneTable : kPixelModePosterizeThreeTables, chooserIn, 0),
      levels{redLevels, greenLevels, blueLevels},
      bias(biasIn),
      swaps{redSwaps, greenSwaps, blueSwaps},
      singleTable(single),
      maxSwapDistance(maxDistance),
      mRandom(uint32_t(seed))
{
    // Needs levels, swaps, bias and mRandom already set. Building uses up mRandom, so a second
    // call could scramble the levels differently.
    BuildTables();
}

Posterize::~Posterize() = default;

int32_t Posterize::NextRandom()
{
    // The state is loaded and stored back around each draw, so assigning mRandom is all it takes
    // to reseed.
    ReferenceRandom r(mRandom);
    const int32_t v = r.Next();
    mRandom = r.state;
    return v;
}

void Posterize::BuildTables()
{
    // All three are drawn before the first table is built, because each build overwrites mRandom.
    const int32_t r1 = NextRandom(), r2 = NextRandom(), r3 = NextRandom();
    mRandom = uint32_t(r1);
    BuildLevelMap(table0, levels[0], swaps[0]);
    mRandom = uint32_t(r2);
    BuildLevelMap(table1, levels[1], swaps[1]);
    mRandom = uint32_t(r3);
    BuildLevelMap(table2, levels[2], swaps[2]);
}

void Posterize::BuildLevelMap(uint8_t table[256], int32_t n, int32_t swapCount)
{
    // Fewer than two levels would divide by zero.
    if (n < 2)
        n = 2;
    // Returning here also skips the swaps, so they have no effect at 50 levels, and it keeps n
    // within the arrays below.
    if (n > 49) {
        for (int32_t v = 0; v < 256; ++v)
            table[v] = uint8_t(v);
        return;
    }
    int32_t order[kMaxLevels];
    float level[kMaxLevels];
    float mid[kMaxLevels];
    // Only the exponent matching the sign of bias is used, and it is at least 1. Bias 10 gives 1.5
    // and moves level 127.5 down to about 90; bias -10 moves it up to about 165.
    const double up = 1.0 + 0.05 * double(bias), down = 1.0 - 0.05 * double(bias);
    for (int32_t i = 0; i < n; ++i) {
        order[i] = i;
        level[i] = float(i * 255) / float(n - 1);
        if (bias > 0.0f && level[i] != 0.0f)
            level[i] = float(255.0 * std::pow(double(level[i]) * double(1.0f / 255.0f), up));
        if (bias < 0.0f && level[i] < 255.0f)
            level[i] = float(255.0 - 255.0 * std::pow((255.0 - double(level[i])) * double(1.0f / 255.0f), down));
        // The threshold between two neighbouring levels, taken after the bias. With n = 2 it is
        // 127.5, so 127 goes to 0 and 128 to 255.
        mid[i] = i > 0 ? (level[i] + level[i - 1]) * 0.5f : 0.0f;
    }
    // Scaling by a rounded 1/255 and back can leave a biased top level slightly off 255.
    level[n - 1] = 255.0f;
    // A swap needs two levels no farther apart than the limit; without such a pair there is none.
    if (maxSwapDistance >= 1) {
        // Rejected draws are not counted, so exactly swapCount swaps are made. The limit applies
        // to positions, not to the levels now standing there, so repeated swaps can carry a level
        // farther.
        for (int32_t made = 0; made < swapCount;) {
            // Scales a draw of 0 .. 32767 to an index 0 .. n - 1: with n = 5, 16384 gives 2.
            const int32_t a = NextRandom() * n / 32768;
            const int32_t b = NextRandom() * n / 32768;
            if (a == b || (a > b ? a - b : b - a) > maxSwapDistance)
                continue;
            const int32_t keep = order[a];
            order[a] = order[b];
            order[b] = keep;
            ++made;
        }
    }
    int32_t k = 0;
    for (int32_t v = 0; v < 256; ++v) {
        // The thresholds never decrease, so k only moves forward. The order is applied after the
        // search, so swaps change the output level but not the band. With n = 5, no bias and no
        // swaps, 100 lies between 95.6 and 159.4 and gives level 127.5, stored as 127.
        while (k < n - 1 && float(v) > mid[k + 1])
            ++k;
        table[v] = TruncToByte(level[order[k]]);
    }
}

void Posterize::Run()
{
    // Only a soft chooser or a mix above 0 needs blending with the original; otherwise the tables
    // are applied directly.
    if (chooser->soft || mixPercent > 0)
        RunRowOperationWithMix(GetHost());
    else if (singleTable)
        RunLookup(GetHost());  // the row operation of mode 1001, without the row buffer
    else
        RunChannelLookup(GetHost());  // likewise for mode 1002
}

void PosterizeFilter::Render()
{
    PixWorld* target = GetTargetWorld();
    if (target == nullptr || !target->HasPixels())
        return;
    FilterGeneralSettings settings;
    GetGeneralSettings(&settings, target);
    // Counts from a damaged block are held to the sliders' ranges.
    auto levelCount = [this](int32_t code) {
        const int32_t n = RoundedParam(ParamFloat(code));
        return n < 2 ? 2 : (n > kMaxLevels ? kMaxLevels : n);
    };
    auto swapCount = [this](int32_t code) {
        const int32_t n = RoundedParam(ParamFloat(code));
        return n < 0 ? 0 : (n > kMaxSwaps ? kMaxSwaps : n);
    };
    const int32_t seed = TruncSaturated(ParamFloat(kSeedParam));
    const int32_t red = levelCount(kRedLevelsParam), green = levelCount(kGreenLevelsParam);
    const int32_t blue = levelCount(kBlueLevelsParam);
    // This range keeps the exponent used in BuildLevelMap between 1 and 6.
    const float bias = ClampFloat(ParamFloat(kBiasParam), -100.0f, 100.0f);
    const int32_t redSwaps = swapCount(kRedSwapsParam), greenSwaps = swapCount(kGreenSwapsParam);
    const int32_t blueSwaps = swapCount(kBlueSwapsParam);
    const float mix = ParamFloat(kMixParam);

    const int32_t levels[3] = {red, green, blue}, swaps[3] = {redSwaps, greenSwaps, blueSwaps};
    PosterizeRender(GetHost(), target, settings, levels, bias, swaps, seed, mix);
}

void PosterizeRender(Host* host, PixWorld* target, FilterGeneralSettings settings, const int32_t levels[3],
                     float bias, const int32_t swaps[3], int32_t seed, float mix)
{
    if (target == nullptr || !target->HasPixels())
        return;
    // The copy's memory is kept from frame to frame: a fresh frame-sized image cost its page
    // faults every frame, several times the lookups themselves.
    WorkImage work(*target);
    if (!work.HasPixels())
        return;
    PixWorld* copy = &work.World();
    copy->bounds = target->bounds;
    copy->CopyFrom(*target);
    PixelChooser chooser(host->IsFieldRendering(), settings, copy);
    if (!chooser.ok)
        return;
    // Reads from the copy and writes to the target. Swapped positions differ by at most 48, so
    // 9999 rejects none.
    Posterize posterize(host, copy, target, levels[0], levels[1], levels[2], bias, swaps[0], swaps[1], swaps[2],
                        seed, mix, target, &chooser, false, 9999);
    if (!posterize.ready) {
        host->ShowOutOfMemoryAlert();
        return;
    }
    posterize.Run();
}
