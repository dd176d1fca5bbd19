// The linear color key's HSL matches against the slow one-pixel distance kept in
// ReferenceHslConversions: every colour's distance from several keys, one pixel and four at a
// time, and keyed rows of every length's tail, in place, with the alpha worked from the reference
// distance. Each on four lanes and on eight where the processor has them.
#include "filters/keys/ColorKeyTable.h"
#include "filters/keys/HslKeyParts.h"
#include "imaging/ReferenceRandom.h"
#include "tests/filters/ReferenceHslConversions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Grey, saturated, dark and light keys, and hues on both sides of 0.
const uint32_t kKeys[] = {0xFF00FF00u, 0xFF808080u, 0xFFFF0010u, 0xFF1020F0u, 0xFF0A0B09u, 0xFFF8FAFFu, 0xFF7F3080u};
const uint8_t kMatches[] = {kMatchHSL, kMatchChroma, kMatchHue};

// Holds the differences to a lane count for one scope.
struct LaneLimit {
    explicit LaneLimit(int32_t lanes) { SetHslKeyLaneLimit(lanes); }
    ~LaneLimit() { SetHslKeyLaneLimit(8); }
};

}  // namespace

TEST(LinearKeyHslMatchesReference, EveryColourIsAsFarAsTheReferenceSays)
{
    std::vector<uint32_t> pixels(1u << 16);
    std::vector<float> dh(pixels.size()), ds(pixels.size()), dl(pixels.size());
    std::vector<int32_t> lanes(pixels.size());
    for (const int32_t width : {4, 8}) {
        const LaneLimit limit(width);
        SCOPED_TRACE(testing::Message() << HslKeyLanesInUse() << " lanes");
        for (const uint32_t key : {kKeys[0], kKeys[2], kKeys[3], kKeys[6]}) {
            for (const uint8_t match : kMatches) {
                const ColorKeyTable table(50, 0, 0, 0, 10, key, false, false, match);
                for (uint32_t red = 0; red < 256; ++red) {
                    for (uint32_t i = 0; i < pixels.size(); ++i)
                        pixels[i] = red << 16 | i;
                    HslKeyDifferences(pixels.data(), int32_t(pixels.size()), table.keyHue, table.keySaturation,
                                      table.keyLightness, dh.data(), ds.data(), dl.data());
                    HslKeyDistances(match, dh.data(), ds.data(), dl.data(), lanes.data(), int32_t(pixels.size()));
                    for (uint32_t i = 0; i < pixels.size(); ++i) {
                        const int32_t expected = reference::LinearKeyHslDistance(pixels[i], key, match);
                        ASSERT_EQ(table.PartsDistance(dh[i], ds[i], dl[i]), expected)
                            << std::hex << "pixel " << pixels[i] << " key " << key << std::dec << " match " << int(match);
                        ASSERT_EQ(lanes[i], expected)
                            << std::hex << "lanes, pixel " << pixels[i] << " key " << key << std::dec << " match "
                            << int(match);
                    }
                }
            }
        }
    }
}

TEST(LinearKeyHslMatchesReference, RowsAreKeyedByTheReferenceDistance)
{
    for (const int32_t width : {4, 8}) {
        const LaneLimit limit(width);
        SCOPED_TRACE(testing::Message() << HslKeyLanesInUse() << " lanes");
        ReferenceRandom r(97);
        for (const uint32_t key : kKeys) {
            for (const uint8_t match : kMatches) {
                for (const bool keep : {false, true}) {
                    // A steep ramp, so neighbouring distances key differently.
                    const float similarity = float(r.Next() % 200) + 20.0f, softness = float(r.Next() % 19) + 1.0f;
                    const ColorKeyTable table(similarity, 0, 0, 0, softness, key, false, keep, match);
                    for (const int32_t count : {1, 2, 3, 4, 5, 7, 63, 64, 65, 130}) {
                        std::vector<uint32_t> row(size_t(count) + 1);
                        for (uint32_t& p : row)
                            p = uint32_t(r.Next()) << 17 ^ uint32_t(r.Next()) << 2 ^ uint32_t(r.Next());
                        if (count > 2)
                            row[1] = (row[1] & 0xFF000000u) | (key & 0x00FFFFFFu);  // the key colour itself
                        const std::vector<uint32_t> before = row;
                        table.KeySpan(row.data(), row.data(), count);
                        for (int32_t x = 0; x < count; ++x) {
                            const uint32_t p = before[size_t(x)];
                            const uint32_t f = uint32_t(table.factor[reference::LinearKeyHslDistance(p, key, match)]);
                            const uint32_t alpha = keep ? 255u - (255u - (p >> 24)) * f / 255u : (p >> 24) * f / 255u;
                            ASSERT_EQ(row[size_t(x)], (p & 0x00FFFFFFu) | alpha << 24)
                                << std::hex << "pixel " << p << " key " << key << std::dec << " match " << int(match)
                                << " keep " << keep << " x " << x << " of " << count;
                        }
                        EXPECT_EQ(row[size_t(count)], before[size_t(count)]) << "the pixel after the row is left";
                    }
                }
            }
        }
    }
}
