// Built with AVX2 enabled (see keying/CMakeLists.txt): nothing here may run before WideKeyRows
// has found AVX2 on the processor.
#include "keying/composite/WideKeyLanes.h"
#include "keying/shell/KeyLanesAvx2.h"

namespace keying {
namespace composite {

void WideKeyRowsAvx2(const WideKeyTables& tables, const CompositeFrame& frame, int32_t firstRow, int32_t rows)
{
    WideKeyRowsByBacking<Avx2KeyLanes>(tables, frame, firstRow, rows);
}

}  // namespace composite
}  // namespace keying
