#include "imaging/HslModeRows.h"

#include "imaging/HslVectors.h"

#include <atomic>
#include <cstring>

namespace {

using Modes = hsl_vectors::HslModes<hsl_vectors::Sse2Lanes>;

std::atomic<bool> gWideLanesAllowed{true};

// The processor has AVX2 and the system saves its registers (the check reads both).
bool ProcessorHasAvx2()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

void Sse2Row(int32_t mode, const uint32_t* src, const uint32_t* layer, uint32_t* out, int32_t count,
             const HslRowWeights& weights)
{
    switch (mode) {
    case 17: Modes::Rows<17>(src, layer, out, count, weights); break;
    case 18: Modes::Rows<18>(src, layer, out, count, weights); break;
    case 19: Modes::Rows<19>(src, layer, out, count, weights); break;
    default: Modes::Rows<20>(src, layer, out, count, weights); break;
    }
}

}  // namespace

void SetHslWideLanesAllowedForTest(bool allowed)
{
    gWideLanesAllowed.store(allowed);
}

bool HslWideLanesInUse()
{
    return gWideLanesAllowed.load(std::memory_order_relaxed) && ProcessorHasAvx2();
}

void HslModeRow(int32_t mode, const uint32_t* src, const uint32_t* layer, uint32_t* out, int32_t count,
                const HslRowWeights& weights)
{
    if (count <= 0)
        return;
    int32_t done = 0;
    if (HslWideLanesInUse()) {
        done = count & ~7;
        if (done > 0)
            HslModeRowAvx2(mode, src, layer, out, done, weights);
    }
    const int32_t whole = done + ((count - done) & ~3);
    Sse2Row(mode, src + done, layer + done, out + done, whole - done, weights);
    // The last one to three pixels through a padded group.
    if (whole < count) {
        const int32_t n = count - whole;
        uint32_t s[4] = {0, 0, 0, 0}, l[4] = {0, 0, 0, 0}, m[4];
        std::memcpy(s, src + whole, size_t(n) * 4);
        std::memcpy(l, layer + whole, size_t(n) * 4);
        Sse2Row(mode, s, l, m, 4, weights);
        std::memcpy(out + whole, m, size_t(n) * 4);
    }
}
