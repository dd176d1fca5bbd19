// Built with AVX2 enabled (see CMakeLists.txt): nothing here may run before HslModeRow has found
// AVX2 on the processor.
#include "imaging/HslModeRows.h"

#include "imaging/HslVectors.h"
#include "imaging/HslVectorsAvx2.h"

#include <immintrin.h>

namespace {

using hsl_vectors::Avx2Lanes;
using Modes = hsl_vectors::HslModes<Avx2Lanes>;

}  // namespace

void HslModeRowAvx2(int32_t mode, const uint32_t* src, const uint32_t* layer, uint32_t* out, int32_t count,
                    const HslRowWeights& weights)
{
    switch (mode) {
    case 17: Modes::Rows<17>(src, layer, out, count, weights); break;
    case 18: Modes::Rows<18>(src, layer, out, count, weights); break;
    case 19: Modes::Rows<19>(src, layer, out, count, weights); break;
    default: Modes::Rows<20>(src, layer, out, count, weights); break;
    }
    // Leave the upper register halves clean for SSE code that follows.
    _mm256_zeroupper();
}
