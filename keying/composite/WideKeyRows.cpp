/*
 * Chooses the row loop at run time: eight or more lanes in use go to the AVX2 build, fewer to the
 * SSE2 instantiation here.
 */
#include "keying/composite/WideKeyRows.h"

#include "keying/composite/WideKeyLanes.h"
#include "keying/shell/KeyLanes.h"

namespace keying {
namespace composite {

void WideKeyRows(const WideKeyTables& tables, const CompositeFrame& frame, int32_t firstRow, int32_t rows)
{
    if (KeyLanesInUse() >= 8)
        WideKeyRowsAvx2(tables, frame, firstRow, rows);
    else
        WideKeyRowsByBacking<Sse2KeyLanes>(tables, frame, firstRow, rows);
}

}  // namespace composite
}  // namespace keying
