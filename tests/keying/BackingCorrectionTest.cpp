// Backing correction (Premiere build): the reference frame's screen replaced by the ideal backing
// in proportion to the foreground's excess, worked by hand.
#include "keying/correction/BackingCorrection.h"
#include "keying/correction/CorrectionEffect.h"
#include "tests/keying/KeyingTestSupport.h"

#include <gtest/gtest.h>

#include <array>

using namespace keying::correction;

namespace {

// Renders foreground and reference pixels pairwise; answers red, green, blue, alpha per pixel.
std::vector<std::array<int, 4>> Correct(CntrlRecord& r, const std::vector<std::array<int, 3>>& fg,
                                        const std::vector<std::array<int, 3>>& ref)
{
    const int32_t w = int32_t(fg.size());
    KeyingFrame a(w, 1), b(w, 1), d(w, 1);
    for (int32_t x = 0; x < w; ++x) {
        a.Set(x, 0, uint8_t(fg[x][0]), uint8_t(fg[x][1]), uint8_t(fg[x][2]), 200);
        b.Set(x, 0, uint8_t(ref[x][0]), uint8_t(ref[x][1]), uint8_t(ref[x][2]), 200);
        d.Set(x, 0, 1, 2, 3, 99);
    }
    InstallCorrectionEffect();
    {
        keying_test::RenderCallScope scope(&r, a, &b, d);
        CorrectionLaunchZoneThreads(1);
    }
    std::vector<std::array<int, 4>> out;
    for (int32_t x = 0; x < w; ++x)
        out.push_back({d.At(x, 0)[2], d.At(x, 0)[1], d.At(x, 0)[0], d.At(x, 0)[3]});
    return out;
}

}  // namespace

TEST(BackingCorrection, ScreenComesOutAsTheBackingColour)
{
    // Backing (50, 100, 200): Dref' 0.95 x 100 = 95, share 0.475. Reference screen (60, 110, 230)
    // has excess min(230 - 110, trunc(0.475 x 230)) = 109.
    CntrlRecord r = {};
    CorrectionSetDefaults(r);
    const auto out = Correct(r, {{60, 110, 230}, {200, 180, 150}, {55, 105, 170}, {70, 120, 255}},
                             {{60, 110, 230}, {60, 110, 230}, {60, 110, 230}, {60, 110, 230}});
    // Same as the reference: u = 1, the backing exactly.
    EXPECT_EQ(out[0], (std::array<int, 4>{50, 100, 200, 0}));
    // A subject: no excess, u = 0, unchanged.
    EXPECT_EQ(out[1], (std::array<int, 4>{200, 180, 150, 0}));
    // Part backing: excess 65, u = 65/109; (55 - 5, 105 - 5, 170 - 17).
    EXPECT_EQ(out[2], (std::array<int, 4>{50, 100, 153, 0}));
    // More excess than the reference (121 over 109): u is held at 1.
    EXPECT_EQ(out[3], (std::array<int, 4>{60, 110, 225, 0}));
}

TEST(BackingCorrection, BlackBackingChangesNothing)
{
    CntrlRecord r = {};
    CorrectionSetDefaults(r);
    r.backingRed = r.backingGreen = r.backingBlue = 0;
    const auto out = Correct(r, {{60, 110, 230}, {10, 20, 30}}, {{50, 100, 240}, {0, 0, 255}});
    EXPECT_EQ(out[0], (std::array<int, 4>{60, 110, 230, 0}));
    EXPECT_EQ(out[1], (std::array<int, 4>{10, 20, 30, 0}));
}
