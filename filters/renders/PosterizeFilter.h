// Posterize (35): each colour channel reduced to a few evenly spaced levels (Red 202, Green 203,
// Blue 204; 2 .. 50, 50 leaves the channel as it is), the spacing bent toward dark or light by
// Level Bias 205, the levels of each channel scrambled by random swaps (206, 207, 208) from Seed
// 190. The pixel chooser and Mix with Original 116 limit the result; alpha never changes.
#pragma once
#include "base/HostDependent.h"
#include "engine/BaseFilter.h"
#include "filters/pixel/PixelFilter.h"
#include "imaging/FilterGeneralSettings.h"

class PosterizeFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override;
    int16_t GetParamPagesID() override { return 3043; }
};

// The engine in mode 1002 (1001 with one table): table0 red, table1 green, table2 blue.
class Posterize : public HostDependent, public PixelFilter {
public:
    Posterize(Host* host, PixWorld* source, PixWorld* destination, int32_t redLevels, int32_t greenLevels,
              int32_t blueLevels, float bias, int32_t redSwaps, int32_t greenSwaps, int32_t blueSwaps, int32_t seed,
              float mix, PixWorld* chooserImage, PixelChooser* chooser, bool singleTable, int32_t maxSwapDistance);
    ~Posterize() override;

    // Three draws from the seed reseed one table each, so a channel's scramble does not depend on
    // the others' swap counts.
    void BuildTables();
    // One table: levels below 2 count as 2; 50 or more is the identity.
    void BuildLevelMap(uint8_t table[256], int32_t levels, int32_t swaps);
    void Run();

    int32_t levels[3];
    float bias;
    int32_t swaps[3];
    bool singleTable;
    int32_t maxSwapDistance;

private:
    uint32_t mRandom;  // the reference generator's state
    int32_t NextRandom();
};

// A copy of the target is posterized back into it (three tables, no swap limit). A row buffer
// that cannot be had shows the host's out-of-memory alert and changes nothing.
void PosterizeRender(Host* host, PixWorld* target, FilterGeneralSettings settings, const int32_t levels[3],
                     float bias, const int32_t swaps[3], int32_t seed, float mix);

// Half away from zero, then toward zero; NaN gives 0.
int32_t RoundedParam(float v);
