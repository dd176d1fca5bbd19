/*
 * Prepares a box-sum pass along rows or columns and hands it to the loops of the widest usable
 * lanes. Each entry point checks the kernel, clips the outputs to the image, works out which input
 * lines they read and carves all working memory from one allocation. Rows get a strip buffer whose
 * outside positions are zero; columns get a table of line pointers that leads to a row of zeros
 * outside the image. Every refusal comes before the first write to the output, so a caller can
 * still do the work another way.
 */
#include "imaging/BoxSumPass.h"

#include "imaging/BlurLanes.h"
#include "imaging/BoxSumLines.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr int32_t kMaxSteps = 50;

// The weight limit exists because the lanes store w and -w as signed 16-bit halves, and -32768
// would have no counterpart.
bool Acceptable(const BoxStep* steps, int32_t count)
{
    if (steps == nullptr || count < 1 || count > kMaxSteps)
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (steps[i].weight < -32767 || steps[i].weight > 32767)
            return false;
    return true;
}

// The input lines that a run of outputs first .. end - 1 reads, priming included.
void LineRange(const BoxStep* steps, int32_t count, int32_t first, int32_t end, int32_t* lineFirst,
               int32_t* lineLast)
{
    // Starting from 0 keeps the output positions themselves in the range. The line x + leave
    // counts too, because it is subtracted on arriving at x. One box with enter 2 and leave -3
    // over outputs 0 .. 99 needs lines -3 .. 101.
    int32_t lowest = 0, highest = 0;
    for (int32_t i = 0; i < count; ++i) {
        lowest = std::min(lowest, std::min(steps[i].leave, steps[i].enter));
        highest = std::max(highest, std::max(steps[i].enter, steps[i].leave));
    }
    *lineFirst = first + lowest;
    *lineLast = end - 1 + highest;
}

// Scratch memory of one call, in pieces aligned for the vectors.
class Scratch {
public:
    // The memory is uninitialised and a failed allocation gives null instead of throwing, so ok()
    // must be checked before Take.
    explicit Scratch(size_t bytes) : mBlock(new (std::nothrow) uint8_t[bytes]), mSize(bytes) {}
    bool ok() const { return mBlock != nullptr; }
    uint8_t* Take(size_t bytes)
    {
        uint8_t* at = mBlock.get() + mUsed;
        // Moves up to the next multiple of 64: an address 16 past one moves by 48, and the outer
        // remainder leaves an aligned address alone. The padding is at most 63 bytes, which Room
        // covers, so pieces may be taken in any order.
        at += (64 - reinterpret_cast<uintptr_t>(at) % 64) % 64;
        mUsed = size_t(at - mBlock.get()) + bytes;
        return mUsed <= mSize ? at : nullptr;
    }

    // Room for a piece of `bytes` whatever its alignment.
    static size_t Room(size_t bytes) { return bytes + 64; }

private:
    // Owns every piece handed out by Take; they all end with the Scratch object.
    std::unique_ptr<uint8_t[]> mBlock;
    size_t mSize;
    size_t mUsed = 0;
};

bool SameScale(const OutputScale& a, const OutputScale& b)
{
    // `wide` is compared as well because it selects different arithmetic.
    return a.multiplier == b.multiplier && a.addend == b.addend && a.shift == b.shift && a.wide == b.wide;
}

// Where each output position's run of equal scales ends: the loops set a scale up once per run.
void FindRuns(const OutputScale* scales, int32_t first, int32_t end, int32_t* runEnds)
{
    // Needs at least one output. Going backward lets each position copy its neighbour's answer:
    // scales A A B from position 0 give 2, 2, 3.
    runEnds[end - 1 - first] = end;
    for (int32_t x = end - 2; x >= first; --x)
        runEnds[x - first] = SameScale(scales[x], scales[x + 1]) ? runEnds[x + 1 - first] : x + 1;
}

}  // namespace

OutputScale DivisionScale(uint32_t divisor)
{
    // A divisor of 0 is treated like 1, so the total passes through unchanged.
    if (divisor <= 1)
        return OutputScale{1, 0, 0, 0};
    uint32_t log = 0;
    // Finds the floor of the base-2 logarithm: 6 gives 2.
    while ((divisor >> (log + 1)) != 0)
        ++log;
    if ((divisor & (divisor - 1)) == 0)
        return OutputScale{1, 0, log, 0};
    // m = ceil(2^(32 + log) / d) < 2^32. For t = q d + r: t m / 2^s = q + (r + t e / 2^s) / d with
    // e = m d - 2^s < d, and t e < 255 d^2 <= 2^s keeps the bracket below d.
    const uint32_t shift = 32 + log;
    // Rounds up so that exact multiples do not fall short. For 6 the shift is 34 and the
    // multiplier 2863311531, and a total of 1530 gives 255; rounded down, the multiplier would
    // give 254.
    const uint64_t multiplier = ((uint64_t(1) << shift) + divisor - 1) / divisor;
    return OutputScale{uint32_t(multiplier), 0, shift, 1};
}

bool BoxSumsAlongRows(BoxSumImage in, BoxSumImage out, int32_t n, int32_t rowFirst, int32_t rowEnd,
                      const BoxStep* steps, int32_t stepCount, const OutputScale* scales, int32_t first,
                      int32_t end)
{
    if (!Acceptable(steps, stepCount))
        return false;
    // Outputs outside 0 .. n - 1 are dropped. The buffers count from the clipped `first`, while
    // scales keeps its absolute index.
    first = std::max<int32_t>(first, 0);
    end = std::min(end, n);
    // An empty range counts as success, so the caller has nothing left to do.
    if (rowFirst >= rowEnd || first >= end)
        return true;
    int32_t lineFirst = 0, lineLast = 0;
    LineRange(steps, stepCount, first, end, &lineFirst, &lineLast);
    // With n = 100 and lines -3 .. 101, columns 0 .. 99 are turned in; strip positions 0 .. 2 and
    // 103 .. 104 remain zero.
    const int32_t inFirst = std::max<int32_t>(lineFirst, 0), inLast = std::min(lineLast, n - 1);
    const int32_t inCount = std::max<int32_t>(0, inLast - inFirst + 1);
    const size_t position = size_t(kBoxSumStrip) * 4;
    const size_t stripBytes = size_t(lineLast - lineFirst + 1) * position;
    const size_t turnedBytes = size_t(end - first) * position;
    const size_t runBytes = size_t(end - first) * sizeof(int32_t);
    // The size is the sum of the Rooms of all pieces taken below. A new piece must be added here
    // too, since the results of Take are used unchecked.
    Scratch scratch(Scratch::Room(stripBytes) + Scratch::Room(turnedBytes) + Scratch::Room(runBytes));
    if (!scratch.ok())
        return false;
    uint8_t* strip = scratch.Take(stripBytes);
    uint8_t* turned = scratch.Take(turnedBytes);
    int32_t* runEnds = reinterpret_cast<int32_t*>(scratch.Take(runBytes));
    FindRuns(scales, first, end, runEnds);
    // The positions outside the image stay zero for every strip.
    std::memset(strip, 0, stripBytes);
    const BoxSumStrips job{in,     out,   rowFirst,  rowEnd, strip, lineFirst, inFirst, inCount,
                           turned, steps, stepCount, scales, first, end,       runEnds};
    // This test is what keeps AVX2 instructions off processors without them.
    if (BlurLanesInUse() >= 8)
        RunBoxSumStripsAvx2(job);
    else
        RunBoxSumStripsSse2(job);
    return true;
}

bool BoxSumsAlongColumns(BoxSumImage in, BoxSumImage out, int32_t n, int32_t columnFirst, int32_t columnEnd,
                         const BoxStep* steps, int32_t stepCount, const OutputScale* scales, int32_t first,
                         int32_t end)
{
    if (!Acceptable(steps, stepCount))
        return false;
    first = std::max<int32_t>(first, 0);
    end = std::min(end, n);
    if (columnFirst >= columnEnd || first >= end)
        return true;
    const int32_t pixels = columnEnd - columnFirst;
    // Even the narrowest loops work on four pixels at once, so fewer columns are refused.
    if (pixels < 4)
        return false;
    int32_t lineFirst = 0, lineLast = 0;
    LineRange(steps, stepCount, first, end, &lineFirst, &lineLast);
    const int32_t lineCount = lineLast - lineFirst + 1;
    const size_t rowBytes = size_t(pixels) * 4;
    // Sixteen bytes of totals per pixel, in whole groups of eight: 13 pixels take 16 x 16 = 256
    // bytes.
    const size_t totalBytes = size_t((pixels + 7) / 8) * 8 * 16;
    const size_t tableBytes = size_t(lineCount) * sizeof(uint8_t*);
    const size_t runBytes = size_t(end - first) * sizeof(int32_t);
    Scratch scratch(Scratch::Room(rowBytes) + Scratch::Room(totalBytes) + Scratch::Room(tableBytes) +
                    Scratch::Room(runBytes));
    if (!scratch.ok())
        return false;
    int32_t* runEnds = reinterpret_cast<int32_t*>(scratch.Take(runBytes));
    FindRuns(scales, first, end, runEnds);
    uint8_t* zeros = scratch.Take(rowBytes);
    int32_t* totals = reinterpret_cast<int32_t*>(scratch.Take(totalBytes));
    const uint8_t** lines = reinterpret_cast<const uint8_t**>(scratch.Take(tableBytes));
    std::memset(zeros, 0, rowBytes);
    // Lines beyond either end share one zero row, so it must be as long as a real one. The offset
    // is computed as ptrdiff_t because rowStep can be negative.
    for (int32_t k = lineFirst; k <= lineLast; ++k)
        lines[k - lineFirst] =
            k >= 0 && k < n ? in.base + ptrdiff_t(k) * in.rowStep + 4 * ptrdiff_t(columnFirst) : zeros;
    const BoxSumLines job{lines,
                          lineFirst,
                          pixels,
                          out.base + ptrdiff_t(first) * out.rowStep + 4 * ptrdiff_t(columnFirst),
                          out.rowStep,
                          steps,
                          stepCount,
                          scales,
                          first,
                          end,
                          runEnds,
                          totals};
    // Both conditions matter: the AVX2 loops need eight pixels across as well as the processor's
    // support.
    if (pixels >= 8 && BlurLanesInUse() >= 8)
        RunBoxSumLinesAvx2(job);
    else
        RunBoxSumLinesSse2(job);
    return true;
}
