/*
 * Runs an HSL mode over a row by giving the longest possible head to the widest lanes in use, the
 * rest to narrower ones, and the last pixels to a padded SSE2 group. With 16 lanes, 31 pixels
 * split into 16, 8, 4 and 3.
 */
#include "imaging/HslModeRows.h"
#include "port/ProcessorFeatures.h"

#include "imaging/HslVectors.h"

#include <atomic>
#include <cstring>

namespace {

using Modes = hsl_vectors::HslModes<hsl_vectors::Sse2Lanes>;

std::atomic<int32_t> gLaneLimit{16};

int32_t ProcessorLanes()
{
    return ProcessorHasAvx512() ? 16 : ProcessorHasAvx2() ? 8 : 4;
}

void Sse2Row(int32_t mode, const uint32_t* src, const uint32_t* layer, uint32_t* out, int32_t count,
             const HslRowWeights& weights)
{
    switch (mode) {
    case 17: Modes::Rows<17>(src, layer, out, count, weights); break;
    case 18: Modes::Rows<18>(src, layer, out, count, weights); break;
    case 19: Modes::Rows<19>(src, layer, out, count, weights); break;
    // Modes other than 17, 18 and 19 run as 20.
    default: Modes::Rows<20>(src, layer, out, count, weights); break;
    }
}

}  // namespace

void SetHslLaneLimitForTest(int32_t lanes)
{
    gLaneLimit.store(lanes);
}

int32_t HslLanesInUse()
{
    // Relaxed order is enough, since the limit guards no other data.
    const int32_t limit = gLaneLimit.load(std::memory_order_relaxed);
    const int32_t lanes = ProcessorLanes();
    // On a 16-lane processor a limit of 12 rounds down to 8; a limit below 4 still gives 4.
    return lanes < limit ? lanes : (limit >= 16 ? 16 : limit >= 8 ? 8 : 4);
}

void HslModeRow(int32_t mode, const uint32_t* src, const uint32_t* layer, uint32_t* out, int32_t count,
                const HslRowWeights& weights)
{
    if (count <= 0)
        return;
    const int32_t lanes = HslLanesInUse();
    int32_t done = 0;
    if (lanes >= 16) {
        done = count & ~15;
        if (done > 0)
            HslModeRowAvx512(mode, src, layer, out, done, weights);
    }
    // Also follows the 16-lane run, taking eight of the up to 15 pixels it left.
    if (lanes >= 8) {
        const int32_t run = (count - done) & ~7;
        if (run > 0)
            HslModeRowAvx2(mode, src + done, layer + done, out + done, run, weights);
        done += run;
    }
    const int32_t whole = done + ((count - done) & ~3);
    Sse2Row(mode, src + done, layer + done, out + done, whole - done, weights);
    // The last one to three pixels through a padded group.
    if (whole < count) {
        const int32_t n = count - whole;
        // The zeros give the spare lanes defined input, and the result goes through m so that
        // nothing past count is written to out.
        uint32_t s[4] = {0, 0, 0, 0}, l[4] = {0, 0, 0, 0}, m[4];
        std::memcpy(s, src + whole, size_t(n) * 4);
        std::memcpy(l, layer + whole, size_t(n) * 4);
        Sse2Row(mode, s, l, m, 4, weights);
        std::memcpy(out + whole, m, size_t(n) * 4);
    }
}
