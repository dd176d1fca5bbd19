// The correction's row loop written once over a lane set L (SSE2's four lanes in
// BackingCorrection.cpp, AVX2's eight in BackingCorrectionAvx2.cpp). Each lane works one pixel's
// steps of Excess() and of the correction in their order, so every lane width gives its bytes.
#pragma once
#include "keying/correction/BackingCorrection.h"
#include "keying/shell/KeyLanes.h"

#include <algorithm>
#include <cstring>

namespace keying {
namespace correction {
inline namespace KEY_LANES_BUILD {

// One colour byte of the output: the foreground's value moved toward the backing colour by the
// reference's gap, where the reference holds backing.
template <class L, int kByte>
KEY_LANES_INLINE typename L::I CorrectedByte(typename L::I s, typename L::I c, typename L::F u, typename L::I corrected,
                                             float backing)
{
    const typename L::I sb = L::template Byte<kByte>(s);
    const typename L::F gap = L::Sub(L::Float(backing), L::ToFloat(L::template Byte<kByte>(c)));
    const typename L::I v = L::Min(L::Clamp0(L::Add(sb, L::Truncate(L::Mul(u, gap)))), L::Int(255));
    return L::template ShiftLeft<8 * kByte>(L::Select(corrected, v, sb));
}

template <class L, int kDom, int kO1, int kO2>
void CorrectionRowsOver(const CorrectionRowValues& values, const CorrectionFrame& f, int32_t firstRow, int32_t rows)
{
    using I = typename L::I;
    using F = typename L::F;
    constexpr int kLanes = L::kLanes;
    constexpr int domByte = 2 - kDom, o1Byte = 2 - kO1, o2Byte = 2 - kO2;
    const I zero = L::Int(0), v255 = L::Int(255);
    const F density = L::Float(values.matteDensity), share = L::Float(values.share);
    const F fOne = L::Float(1.0f), f255 = L::Float(255.0f);
    const I gloss = L::Int(values.gloss);
    const bool hasScale = values.hasScale;
    auto excess = [&](I pixels) KEY_LANES_INLINE_LAMBDA {
        const I dom = L::template Byte<domByte>(pixels);
        const I o = L::Max(L::template Byte<o1Byte>(pixels), L::template Byte<o2Byte>(pixels));
        // The density's product is kept in 16 bits, as the one-pixel excess keeps it.
        const I product = L::Truncate(L::Mul(density, L::ToFloat(o)));
        const I e = L::Sub(L::Sub(dom, L::template ShiftRightSigned<16>(L::template ShiftLeft<16>(product))), gloss);
        const I cap = L::Truncate(L::Mul(share, L::ToFloat(dom)));
        return L::And(L::Greater(e, zero), L::Min(e, cap));
    };
    for (int32_t y = firstRow; y < firstRow + rows; ++y) {
        const uint8_t* fg = f.foreground + y * f.foregroundStride;
        const uint8_t* ref = f.reference + y * f.referenceStride;
        uint8_t* out = f.output + y * f.outputStride;
        uint8_t* matte = f.matteView != nullptr ? f.matteView + y * f.matteStride : nullptr;
        for (int32_t x = 0; x < f.width; x += kLanes) {
            const int n = std::min(kLanes, int(f.width - x));
            alignas(32) uint8_t stagedS[4 * kLanes] = {}, stagedC[4 * kLanes] = {}, result[4 * kLanes];
            const uint8_t* ps = fg + 4 * x;
            const uint8_t* pc = ref + 4 * x;
            if (n < kLanes) {
                std::memcpy(stagedS, ps, size_t(n) * 4);
                std::memcpy(stagedC, pc, size_t(n) * 4);
                ps = stagedS;
                pc = stagedC;
            }
            const I s = L::Load(ps);
            const I c = L::Load(pc);
            const I referenceExcess = hasScale ? excess(c) : zero;
            const I corrected = L::Greater(referenceExcess, zero);
            // u = min(excess / reference excess, 1) where the reference holds backing, else 0.
            F u = L::Div(L::ToFloat(excess(s)), L::ToFloat(referenceExcess));
            u = L::Only(corrected, L::Min(u, fOne));
            const I pixels = L::Or(L::Or(CorrectedByte<L, 0>(s, c, u, corrected, values.backingByByte[0]),
                                         CorrectedByte<L, 1>(s, c, u, corrected, values.backingByByte[1])),
                                   CorrectedByte<L, 2>(s, c, u, corrected, values.backingByByte[2]));
            if (n == kLanes) {
                L::Store(out + 4 * x, pixels);
            } else {
                L::Store(result, pixels);
                std::memcpy(out + 4 * x, result, size_t(n) * 4);
            }
            if (matte != nullptr) {
                const I m = L::And(L::Truncate(L::Mul(u, f255)), v255);
                const I grey = L::Or(L::Or(m, L::template ShiftLeft<8>(m)), L::template ShiftLeft<16>(m));
                L::Store(result, grey);
                std::memcpy(matte + 4 * x, result, size_t(n) * 4);
            }
        }
    }
}

// The dominant and other channels (red 0, green 1, blue 2) of the three backing types.
template <class L>
void CorrectionRowsByBacking(const CorrectionRowValues& values, const CorrectionFrame& f, int32_t firstRow,
                             int32_t rows)
{
    switch (values.dominant) {
    case 0: CorrectionRowsOver<L, 0, 1, 2>(values, f, firstRow, rows); break;
    case 1: CorrectionRowsOver<L, 1, 2, 0>(values, f, firstRow, rows); break;
    default: CorrectionRowsOver<L, 2, 1, 0>(values, f, firstRow, rows); break;
    }
}

}  // namespace KEY_LANES_BUILD
}  // namespace correction
}  // namespace keying
