/*
 * Builds two tables of whole numbers, one interpolated between fixed points and one taken from the
 * arcsine. Both sit in one function-local static, so the first call to either accessor fills both
 * and later calls only return pointers into it.
 */
#include "effects/pageturn/PageTurnProfiles.h"

#include <cmath>

namespace {

struct Knot {
    int k;
    float value;
};

// The highlight's shape, straight between these points.
const Knot kLightKnots[] = {{0, 0.0f},     {242, 0.0f},   {243, 1.0f},   {256, 1.0f},
                            {384, 26.0f},  {512, 64.0f},  {640, 94.0f},  {699, 100.0f},
                            {768, 98.0f},  {896, 74.0f},  {960, 55.0f},  {1024, 36.0f}};

struct Profiles {
    float light[kPageTurnProfileEntries];
    float shade[kPageTurnProfileEntries];

    Profiles()
    {
        const int knots = int(sizeof kLightKnots / sizeof kLightKnots[0]);
        for (int i = 0; i + 1 < knots; ++i) {
            const Knot a = kLightKnots[i], b = kLightKnots[i + 1];
            for (int k = a.k; k <= b.k; ++k) {
                const double t = double(k - a.k) / double(b.k - a.k);
                // Adding 0.5 before the floor rounds to nearest: k = 320 is halfway from 256 to
                // 384, so 1 + 25 * 0.5 = 13.5 is stored as 14.
                light[k] = float(std::floor(a.value + (b.value - a.value) * t + 0.5));
            }
        }
        const double quarter = 2.0 * std::atan(1.0);
        // k = 512 gives asin(0.5), a third of the quarter turn, stored as 33.
        for (int k = 0; k < kPageTurnProfileEntries; ++k)
            shade[k] = float(std::floor(100.0 * std::asin(k / 1024.0) / quarter + 0.5));
    }
};

const Profiles& GetProfiles()
{
    static const Profiles profiles;
    return profiles;
}

}  // namespace

const float* PageTurnLightProfile()
{
    return GetProfiles().light;
}

const float* PageTurnShadeProfile()
{
    return GetProfiles().shade;
}
