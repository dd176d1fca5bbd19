/*
 * Allocates the weight table and its per-row spans, and marks each span as full or empty.
 */
#include "imaging/SpanTable.h"

#include <new>

SpanTable::SpanTable(int32_t rowCount, int32_t columns, uint8_t fieldRowsIn, uint8_t filledIn)
    : data(nullptr), rowFlags(nullptr), rowStart(nullptr), rowEnd(nullptr), rows(rowCount),
      stride(columns), fieldRows(fieldRowsIn), ok(0), filled(filledIn)
{
    // Leaves ok at 0 and the pointers null, which the destructor can delete.
    if (rowCount < 0 || columns < 0)
        return;
    // Widened before multiplying, so the product is not formed in 32 bits.
    const size_t cells = size_t(rowCount) * size_t(columns);
    // Zero-sized arrays still get a block so that ok means "usable" for empty images too.
    data = new (std::nothrow) int32_t[cells ? cells : 1];
    rowStart = new (std::nothrow) int32_t[rowCount ? rowCount : 1];
    rowEnd = new (std::nothrow) int32_t[rowCount ? rowCount : 1];
    rowFlags = new (std::nothrow) uint8_t[rowCount ? rowCount : 1];
    if (!data || !rowStart || !rowEnd || !rowFlags)
        return;
    ok = 1;
    // Only the spans are set; the weights in data stay uninitialised until someone writes them.
    for (int32_t r = 0; r < rowCount; ++r) {
        rowFlags[r] = filled ? 1 : 0;
        rowStart[r] = 0;
        rowEnd[r] = filled ? columns : 0;
    }
}

SpanTable::~SpanTable()
{
    delete[] data;
    delete[] rowFlags;
    delete[] rowStart;
    delete[] rowEnd;
}
