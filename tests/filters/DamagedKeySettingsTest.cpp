// Values only a hand-made settings block holds (far outside the sliders, negative, NaN, options
// the menus do not have) through every filter of this family, on frames laid against no-access
// pages in both row orders: nothing is read or written outside the image, and the same input
// gives the same output twice.
#include "tests/filters/FilterTestSupport.h"
#include "tests/support/GuardedMemory.h"

#include <cmath>
#include <map>

namespace {

// One case: the filter number, the integer settings and float parameters stored over those of a
// new filter, and the frame size. Ids not listed keep what the new filter holds.
struct Damaged {
    const char* what;
    uint8_t number;
    std::map<uint32_t, int32_t> settings;
    std::map<int32_t, float> params;
    int width, height;
};

// Finite, yet far above what int32_t can hold, so a plain cast to an integer would be undefined.
const float kHuge = 1e30f;

// Computed from the position alone, so Unchanged can rebuild the input without a saved copy. The
// pixel at (0, 0) is Px(0, 60, 150, 0).
uint32_t Pattern(int x, int y)
{
    return Px(uint32_t(x * 37 + y) & 255, uint32_t(y * 11 + 60) & 255, uint32_t(x * y + 150) & 255,
              uint32_t(x * 3 + y * 5) & 255);
}

}  // namespace

class DamagedKeySettingsTest : public FilterFixture {
protected:
    // Renders over a guarded frame holding the pattern; answers the pixels.
    std::vector<uint32_t> RenderGuarded(const Damaged& d, bool bottomUp, GuardSide side)
    {
        GuardedWorld guarded(d.width, d.height, bottomUp, side);
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x)
                guarded->PixelRow(y)[x] = Pattern(x, y);
        Frame() = guarded.World();
        host.SetFrameSize(int16_t(d.width), int16_t(d.height));
        FilterTrack* track = AddFilter(d.number);
        // Stored after AddFilter, because a new filter already holds its class's defaults and
        // these values have to replace them.
        for (const auto& s : d.settings)
            track->GetFilter()->GetParams().Insert(s.first, s.second);
        for (const auto& p : d.params)
            SetParam(track, p.first, p.second);
        track->GetFilter()->Render();
        // Takes the filter out again, so that the next render starts without it and its own filter
        // can be track 1.
        List().RemoveTrack(1);
        std::vector<uint32_t> out;
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x)
                out.push_back(guarded->PixelRow(y)[x]);
        // Frame() outlives this call but guarded does not, so the frame is emptied once the pixels
        // have been copied out.
        Frame() = PixWorld();
        return out;
    }

    // The pattern in the same row order that RenderGuarded returns, for cases that must leave the
    // image alone.
    std::vector<uint32_t> Unchanged(const Damaged& d)
    {
        std::vector<uint32_t> out;
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x)
                out.push_back(Pattern(x, y));
        return out;
    }
};

TEST_F(DamagedKeySettingsTest, StayInsideTheImageWithDefinedOutput)
{
    // Ordered comparisons with NaN are false, so it can slip through a clamp written as two
    // comparisons.
    const float nan = std::nanf("");
    // The checks after the loop pick cases 0, 2, 6 and 16 by position, so a new case belongs at
    // the end, or those indices have to move with it.
    const std::vector<Damaged> cases = {
        {"luma key threshold 400", 29, {{10002, 0}, {10004, 1}}, {{185, 400}}, 9, 5},
        {"luma key odd types and region", 29, {{10002, 9}, {10001, 8}, {10003, 3}},
         {{185, -50}, {177, 300}, {178, kHuge}, {180, -3}, {182, 7}, {181, nan}, {179, kHuge}}, 9, 5},
        {"color key similarity -50", 28, {{10004, 1}}, {{177, -50}}, 9, 5},
        {"color key odd match and weights", 28, {{10001, 7}, {10002, 9}, {10003, 2}},
         {{177, kHuge}, {178, nan}, {174, 1e9f}, {175, -1e9f}, {179, -4}, {180, 0.9f}, {182, 0.9f}}, 9, 5},
        {"color key weights far out", 28, {}, {{177, 90}, {178, 30}, {174, -1e9f}, {175, 1e9f}, {176, -77}}, 9, 5},
        {"color key hue far out", 28, {{10001, 3}}, {{177, -kHuge}, {178, -kHuge}}, 9, 5},
        {"two way similarity -50", 30, {{10005, 1}}, {{177, -50}, {187, -50}}, 9, 5},
        {"two way keep far out", 30, {}, {{177, 40}, {187, 1e9f}, {178, -3}}, 9, 5},
        {"chroma sliders far out", 19, {}, {{62, kHuge}, {66, -kHuge}, {65, nan}, {61, 1e9f}, {157, -9}, {24, 5}, {26, -3}},
         9, 5},
        {"simple keys far out", 20, {{10000, 7}}, {{58, 1e10f}}, 9, 5},
        {"luma key far out", 21, {}, {{58, -kHuge}}, 9, 5},
        {"clean up far out", 24, {},
         {{149, 1e9f}, {150, -5}, {152, 500}, {151, nan}, {147, 1e9f}, {148, 1e9f}, {153, -1}, {155, 9}}, 9, 5},
        {"clean up shrink far out", 24, {}, {{147, -kHuge}, {156, 0.5f}}, 9, 5},
        {"make alpha far out", 18, {{10002, 200}, {10003, 9}},
         {{137, -5}, {135, 900}, {136, -3}, {139, -40}, {179, 1e9f}}, 9, 5},
        {"bevel span 0.9 on 8 x 100", 1, {}, {{67, 0.9f}, {68, 50}, {69, 0}}, 8, 100},
        {"bevel far out", 1, {}, {{67, kHuge}, {68, 1e9f}, {69, kHuge}, {24, -2}, {26, -2}}, 8, 100},
        {"posterize 1 level", 35, {}, {{202, 1}, {203, 0}, {204, -5}}, 9, 5},
        {"posterize far out", 35, {}, {{202, 1e9f}, {205, 1e9f}, {206, 1e9f}, {190, -kHuge}, {116, nan}}, 9, 5},
        {"multitone far out", 27, {{10003, 2}, {10005, 2}, {10004, 40}, {10008, 99}},
         {{126, kHuge}, {172, nan}, {173, -kHuge}, {116, -50}}, 9, 5},
        {"multitone white off with a source", 27, {{10005, 2}, {10006, 1}, {10008, 7}}, {{126, -5}}, 9, 5},
        {"luma noise far out", 31, {{10004, 0}}, {{188, 1e9f}, {189, 1e9f}, {190, kHuge}}, 9, 5},
        {"rgb noise far out", 32, {}, {{188, -5}, {191, -1e9f}, {192, nan}}, 9, 5},
        {"ink noise far out", 33, {{10003, 200}}, {{188, 100}, {195, -5}, {196, 1e9f}}, 9, 5},
        {"alpha noise far out", 34, {{10002, 9}}, {{188, 100}, {189, 1e9f}, {197, -1e9f}}, 9, 5},
    };
    for (const Damaged& d : cases) {
        for (bool bottomUp : {true, false}) {
            // An overrun faults only at an end that touches a no-access page, so both placements
            // are tried with both row orders, two renders each: eight renders per case.
            for (GuardSide side : {kGuardAfter, kGuardBefore}) {
                const std::vector<uint32_t> first = RenderGuarded(d, bottomUp, side);
                // The second render starts from a fresh pattern and a new filter, so a difference
                // points to uninitialised memory or to state left over from the first. The noise
                // filters are held to this too.
                EXPECT_EQ(RenderGuarded(d, bottomUp, side), first) << d.what;
            }
        }
    }
    // Threshold 400 (Brighter) keeps every level, similarity -50 keys nothing; one level is two.
    EXPECT_EQ(RenderGuarded(cases[0], true, kGuardAfter), Unchanged(cases[0]));
    EXPECT_EQ(RenderGuarded(cases[2], true, kGuardAfter), Unchanged(cases[2]));
    EXPECT_EQ(RenderGuarded(cases[6], false, kGuardBefore), Unchanged(cases[6]));
    const Damaged two = {"posterize 2 levels", 35, {}, {{202, 2}, {203, 2}, {204, 2}}, 9, 5};
    // Level counts of 1, 0 and -5 must all act as 2, so the result equals that of the explicit 2,
    // 2, 2.
    EXPECT_EQ(RenderGuarded(cases[16], true, kGuardAfter), RenderGuarded(two, true, kGuardAfter));
    // Keeps the comparison above from passing merely because posterize did nothing in both
    // renders.
    EXPECT_NE(RenderGuarded(two, true, kGuardAfter), Unchanged(two));
}
