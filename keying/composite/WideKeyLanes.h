// The keyer's wide row loop written once over a lane set L (SSE2's four lanes in
// WideKeyRows.cpp, AVX2's eight in WideKeyRowsAvx2.cpp). Each lane works one pixel's integer and
// single-precision steps in the order of the one-pixel loop, so every lane width gives its bytes.
#pragma once
#include "keying/composite/CompositeKeyer.h"
#include "keying/composite/WideKeyRows.h"
#include "keying/shell/KeyLanes.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace keying {
namespace composite {
inline namespace KEY_LANES_BUILD {

template <class L, int S, int P1, int P2>
void WideKeyRowsOver(const WideKeyTables& t, const CompositeFrame& f, int32_t firstRow, int32_t rows)
{
    using I = typename L::I;
    using F = typename L::F;
    constexpr int kLanes = L::kLanes;
    const int32_t width = f.width;
    const I zero = L::Int(0), v255 = L::Int(255), v511 = L::Int(511);
    const I one = L::Int(1), gloss = L::Int(t.blackGloss);
    const F f255 = L::Float(255.0f), fOne = L::Float(1.0f);
    const F limitRatio = L::Float(t.limitRatio), matteScale = L::Float(t.matteScale);
    const F sampleScale = L::Float(t.sampleScale), sizing = L::Float(t.sizing);
    const F clean = L::Float(t.cleanFg), gain = L::Float(t.bgGain);
    const F unit[3] = {L::Float(t.screenUnit[0]), L::Float(t.screenUnit[1]), L::Float(t.screenUnit[2])};
    const I testColour[3] = {L::Int(t.testColour[0]), L::Int(t.testColour[1]), L::Int(t.testColour[2])};
    const int fgMatteSource = t.fgMatteSource, bgMatteSource = t.bgMatteSource;
    const bool fgMatteInvert = t.fgMatteInvert, bgMatteInvert = t.bgMatteInvert;
    const bool matteOnly = t.matteOnly, matteOutEnable = t.matteOutEnable;
    const bool matteOutInvert = t.matteOutInvert, bgTest = t.bgTest;
    const bool sized = t.sizing != 0, cleaning = t.cleanFg != 0;
    const bool loweredIsIdentity = t.loweredIsIdentity, densitiesAreIdentity = t.densitiesAreIdentity;
    const bool fgIsIdentity = t.fgIsIdentity, backgroundIsIdentity = t.backgroundIsIdentity;
    const bool flareIsPlain = t.flareIsPlain, gatesArePlain = t.gatesArePlain;
    const I lastX = L::Int(width - 1);
    // Byte of a colour channel (red 0, green 1, blue 2) in a blue-green-red-alpha pixel.
    constexpr int sByte = 2 - S, p1Byte = 2 - P1, p2Byte = 2 - P2;

    // The raw matte of s against p1 and p2: the difference above the densities and the gloss,
    // up to the ceiling of s (s is above 0 wherever the difference is). Channels and table
    // entries are 0-255, the gloss at most 50 and the ceiling at most 257: all small.
    auto raw = [&](I s, I p1, I p2) KEY_LANES_INLINE_LAMBDA {
        const I k = densitiesAreIdentity ? L::MaxSmall(p1, p2)
                                         : L::Gather(t.md, L::MaxSmall(L::MaxSmall(L::Gather(t.da, p1), L::Gather(t.db, p2)),
                                                                       L::MinSmall(p1, p2)));
        const I d = L::Sub(L::Sub(s, k), gloss);
        const I limit = L::Add(L::Truncate(L::Mul(limitRatio, L::ToFloat(s))), one);
        return L::And(L::Greater(d, zero), L::MinSmall(d, limit));
    };

    // Sizing reads each neighbour's matte as an eyedropper sample sees it: one row of them, with
    // a spare entry before the first pixel and room for a whole last group.
    std::vector<int32_t> samples(sized ? size_t(width) + 2 * kLanes : 0);

    for (int32_t y = firstRow; y < firstRow + rows; ++y) {
        const uint8_t* a = f.imageA + y * f.strideA;
        const uint8_t* b = f.imageB + y * f.strideB;
        uint8_t* out = f.output + y * f.outputStride;

        if (sized) {
            for (int32_t x = 0; x < width; x += kLanes) {
                alignas(32) uint8_t staged[4 * kLanes] = {};
                const int n = std::min(kLanes, int(width - x));
                const uint8_t* pa = a + 4 * x;
                if (n < kLanes) {
                    std::memcpy(staged, pa, size_t(n) * 4);
                    pa = staged;
                }
                const I px = L::Load(pa);
                const I m = raw(L::template Byte<sByte>(px), L::template Byte<p1Byte>(px), L::template Byte<p2Byte>(px));
                const I scaled = L::template ShiftRightSigned<8>(
                    L::Add(L::Truncate(L::Mul(sampleScale, L::ToFloat(m))), v255));
                L::Store(reinterpret_cast<uint8_t*>(samples.data() + 1 + x), scaled);
            }
        }

        for (int32_t x = 0; x < width; x += kLanes) {
            const int n = std::min(kLanes, int(width - x));
            alignas(32) uint8_t stagedA[4 * kLanes], stagedB[4 * kLanes], stagedOut[4 * kLanes];
            const uint8_t* pa = a + 4 * x;
            const uint8_t* pb = b + 4 * x;
            uint8_t* po = out + 4 * x;
            if (n < kLanes) {
                std::memset(stagedA, 0, sizeof stagedA);
                std::memset(stagedB, 0, sizeof stagedB);
                std::memset(stagedOut, 0, sizeof stagedOut);
                std::memcpy(stagedA, pa, size_t(n) * 4);
                std::memcpy(stagedB, pb, size_t(n) * 4);
                std::memcpy(stagedOut, po, size_t(n) * 4);
                pa = stagedA;
                pb = stagedB;
                po = stagedOut;
            }
            const I pxA = L::Load(pa);
            const I pxB = L::Load(pb);
            I ch[3] = {L::template Byte<2>(pxA), L::template Byte<1>(pxA), L::template Byte<0>(pxA)};

            // 1-2: the raw matte from the lowered backing channel, then to scale.
            const I sLowered = loweredIsIdentity ? ch[S] : L::Gather(t.lowered, ch[S]);
            ch[S] = sLowered;
            I m = L::Truncate(L::Mul(L::ToFloat(raw(sLowered, ch[P1], ch[P2])), matteScale));

            // 3: sizing, not at the row's ends.
            if (sized) {
                const I xs = L::Add(L::Int(x), L::Iota());
                const I inner = L::And(L::Greater(xs, zero), L::Greater(lastX, xs));
                const I nl = L::Load(reinterpret_cast<const uint8_t*>(samples.data() + x));
                const I nr = L::Load(reinterpret_cast<const uint8_t*>(samples.data() + x + 2));
                const I spread = L::Max(L::Abs(L::Sub(m, nl)), L::Abs(L::Sub(m, nr)));
                m = L::Add(m, L::And(inner, L::Truncate(L::Mul(sizing, L::ToFloat(spread)))));
            }

            // 4: a holdout matte from an image's alpha.
            if (fgMatteSource != 0) {
                I h = L::template ShiftRight<24>(fgMatteSource == 1 ? pxA : pxB);
                if (fgMatteInvert)
                    h = L::Sub(v255, h);
                m = L::Min(m, h);
            }

            // 5: the backing colour removed in proportion to the matte (the tables' first
            // entries are 0, so a matte of 0 removes nothing). From here the channels, the
            // screen (a slope of at most 305 / 255 over a matte of at most 511) and the flare
            // stay small; the matte itself need not.
            const I mi = L::Min(m, v511);
            const F mif = L::ToFloat(mi);
            const I matteZero = L::Equal(m, zero);
            for (int c = 0; c < 3; ++c) {
                const I screen = L::MinSmall(L::Clamp0Small(L::Truncate(L::Mul(unit[c], mif))), v255);
                const I removed = L::Clamp0Small(L::Sub(ch[c], screen));
                // Only a lowered backing channel can be below 0, and it stays so under a matte of 0.
                ch[c] = c == S && !loweredIsIdentity ? L::Select(matteZero, ch[c], removed) : removed;
            }

            // 6: flare suppression of the backing channel. A backing channel below 0 (lowered,
            // with no matte) comes out 0 whatever the flare, so its table index is taken at 0.
            {
                const I q1 = ch[P1], q2 = ch[P2], s = ch[S];
                const I below = L::Greater(q2, q1);
                const I gap = L::Abs(L::Sub(q1, q2));
                I fl;
                if (flareIsPlain) {
                    fl = L::Sub(L::Sub(s, q2), L::And(below, gap));
                } else if (gatesArePlain) {
                    fl = L::Sub(L::Sub(L::Gather(t.flare, L::Clamp0Small(s)), q2), L::And(below, gap));
                } else {
                    fl = L::Sub(L::Gather(t.flare, L::Clamp0Small(s)), L::Gather(t.g13, q2));
                    fl = L::Sub(fl, L::Gather(t.g13c, L::Select(below, q1, q2)));
                    fl = L::Sub(fl, L::Select(below, L::Gather(t.g13, gap), L::Gather(t.g2, gap)));
                }
                ch[S] = L::Clamp0Small(L::Sub(s, L::Clamp0Small(fl)));
            }

            // 9: foreground level and gamma.
            if (!fgIsIdentity)
                for (int c = 0; c < 3; ++c)
                    ch[c] = L::Gather(t.fg[c], L::MinSmall(ch[c], v255));

            // 10: clean-up and the background matte (a gain of at most 10.25 keeps the gained
            // matte small).
            const I gained = L::MinSmall(L::Truncate(L::Mul(mif, gain)), v255);
            if (bgMatteSource == 0) {
                if (cleaning) {
                    const F tc = L::Div(L::Mul(L::ToFloat(m), clean), f255);
                    const F keep = L::AndNot(L::Greater(tc, fOne), L::Sub(fOne, tc));
                    for (int c = 0; c < 3; ++c)
                        ch[c] = L::Truncate(L::Mul(keep, L::ToFloat(ch[c])));
                }
                m = L::AndNot(matteZero, gained);
            } else {
                I q = L::template ShiftRight<24>(bgMatteSource == 1 ? pxA : pxB);
                if (bgMatteInvert)
                    q = L::Sub(v255, q);
                const I e = L::Max(L::Truncate(L::Mul(clean, L::ToFloat(m))), q);
                const F keep = L::Div(L::ToFloat(L::Clamp0(L::Sub(v255, e))), f255);
                for (int c = 0; c < 3; ++c)
                    ch[c] = L::Truncate(L::Mul(L::ToFloat(ch[c]), keep));
                m = L::MaxSmall(L::AndNot(matteZero, gained), q);
            }

            // 11: the background through the matte (a matte of 0 adds nothing).
            const F weight = L::Div(L::ToFloat(m), f255);
            if (bgTest) {
                for (int c = 0; c < 3; ++c)
                    ch[c] = L::Add(ch[c], L::Truncate(L::Mul(weight, L::ToFloat(testColour[c]))));
            } else {
                I bg[3] = {L::template Byte<2>(pxB), L::template Byte<1>(pxB), L::template Byte<0>(pxB)};
                for (int c = 0; c < 3; ++c) {
                    if (!backgroundIsIdentity)
                        bg[c] = L::Gather(t.background[c], bg[c]);
                    ch[c] = L::Add(ch[c], L::Truncate(L::Mul(weight, L::ToFloat(bg[c]))));
                }
            }

            // 12: out.
            const I shown = matteOutInvert ? L::Sub(v255, m) : m;
            I pixels;
            if (matteOnly) {
                const I grey = L::And(shown, v255);
                const I keptAlpha = L::And(L::Load(po), L::Int(int32_t(0xFF000000u)));
                pixels = L::Or(L::Or(grey, L::template ShiftLeft<8>(grey)),
                               L::Or(L::template ShiftLeft<16>(grey), keptAlpha));
            } else {
                // Channels are at least 0 here; the packs saturate them at 255.
                pixels = L::PackPixels(ch[2], ch[1], ch[0], matteOutEnable ? shown : zero);
            }
            L::Store(po, pixels);
            if (n < kLanes)
                std::memcpy(out + 4 * x, stagedOut, size_t(n) * 4);
        }
    }
}

// The three backing types' channel roles.
template <class L>
void WideKeyRowsByBacking(const WideKeyTables& t, const CompositeFrame& f, int32_t firstRow, int32_t rows)
{
    switch (t.backingChannel) {
    case kRed: WideKeyRowsOver<L, kRed, kBlue, kGreen>(t, f, firstRow, rows); break;
    case kGreen: WideKeyRowsOver<L, kGreen, kRed, kBlue>(t, f, firstRow, rows); break;
    default: WideKeyRowsOver<L, kBlue, kRed, kGreen>(t, f, firstRow, rows); break;
    }
}

}  // namespace KEY_LANES_BUILD
}  // namespace composite
}  // namespace keying
