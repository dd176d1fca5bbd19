// Running sums of nested boxes along the lines of an image, many lines at a time: the engine of the
// stepped convolutions and of the box blurs. A kernel is a few boxes about the output position,
// each with a weight; from one output to the next every box gains the input that enters it and
// loses the one that leaves it, so a pixel costs the same whatever the boxes' widths. Inputs beyond
// a line's ends count as zero, which is the same as leaving them out of the sum; every output
// position has its own fixed-point normalisation, so the edges divide by the weight that remains.
// All four bytes of a pixel are summed alike. Columns move a row of pixels at a time; rows are
// turned on their side in strips of eight and moved the same way, on the lanes of BlurLanes.
#pragma once
#include <cstddef>
#include <cstdint>

// One box, seen from output position x: inputs x + leave + 1 .. x + enter, each weighing weight.
struct BoxStep {
    int32_t weight;
    int32_t enter;
    int32_t leave;
};

// How the channel totals of one output position come back to a byte: (total x multiplier +
// addend) >> shift. A narrow scale keeps total x multiplier + addend below 2^32; a wide one forms
// the product in 64 bits.
struct OutputScale {
    uint32_t multiplier;
    uint32_t addend;
    uint32_t shift;
    uint32_t wide;
};

// The scale of the fixed-point normalisations: total x multiplier + addend must stay below 2^32.
inline OutputScale NarrowScale(uint32_t multiplier, uint32_t addend, uint32_t shift)
{
    return OutputScale{multiplier, addend, shift, 0};
}
// total / divisor truncated toward zero, exact for totals from 0 to 255 x divisor; the divisor is
// 1 .. 2^23.
OutputScale DivisionScale(uint32_t divisor);

// An image as the passes see it: row y starts at base + y x rowStep (rowStep is negative for rows
// stored bottom-up); pixels are four bytes.
struct BoxSumImage {
    uint8_t* base;
    ptrdiff_t rowStep;
};

// Along every row from rowFirst to rowEnd - 1, of n pixels: outputs first .. end - 1 of the row
// into the same row of `out`, output x normalised by scales[x]. The images differ. Each output's
// channel totals must fit a signed 32-bit integer. False, with nothing written, when the engine
// cannot take the kernel (no step, more than 50, or a weight beyond +-32767) or its scratch memory
// cannot be had: the caller then runs its own per-pixel code.
bool BoxSumsAlongRows(BoxSumImage in, BoxSumImage out, int32_t n, int32_t rowFirst, int32_t rowEnd,
                      const BoxStep* steps, int32_t stepCount, const OutputScale* scales, int32_t first,
                      int32_t end);
// The same down every column from columnFirst to columnEnd - 1 of an image n rows high: rows
// first .. end - 1 are written. Also false for fewer than four columns.
bool BoxSumsAlongColumns(BoxSumImage in, BoxSumImage out, int32_t n, int32_t columnFirst, int32_t columnEnd,
                         const BoxStep* steps, int32_t stepCount, const OutputScale* scales, int32_t first,
                         int32_t end);
