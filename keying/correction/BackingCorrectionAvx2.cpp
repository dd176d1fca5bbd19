// Built with AVX2 enabled (see keying/CMakeLists.txt): nothing here may run before
// BackingCorrection::ProcessRows has found AVX2 on the processor.
#include "keying/correction/CorrectionLanes.h"
#include "keying/shell/KeyLanesAvx2.h"

namespace keying {
namespace correction {

void CorrectionRowsAvx2(const CorrectionRowValues& values, const CorrectionFrame& frame, int32_t firstRow, int32_t rows)
{
    CorrectionRowsByBacking<Avx2KeyLanes>(values, frame, firstRow, rows);
}

}  // namespace correction
}  // namespace keying
