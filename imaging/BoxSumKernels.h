// The loops of the box-sum passes, written once over a set of lane operations L and built once
// per lane width: included only by BoxSumLinesSse2.cpp and BoxSumLinesAvx2.cpp, each with its own
// lanes. Everything here is a template over L or has internal linkage, so that no copy built with
// AVX2 can stand in for the SSE2 one.
//
// L provides: V (one vector), kPixels (pixels per vector), Scale and MakeScale<Wide>(OutputScale),
// Zero(), Load(p), Store(p, v), Weight(w) (the pair w, -w), Step(t0..t3, entering, leaving, w)
// (the totals of kPixels pixels += w x (entering - leaving)), Pack<Wide>(t0..t3, scale) (the totals
// back to pixels), TurnIn / TurnOut (eight rows into strip positions and back), and kByteSteps:
// whether it has ByteWeight, ByteStep (the same change in 16 bits, from byte weights), Add16 and
// Widen (16-bit changes added to the totals).
#pragma once
#include "imaging/BoxSumLines.h"

namespace box_sum_kernels {

constexpr int32_t kMaxSteps = 50;

static inline int32_t Smaller(int32_t a, int32_t b)
{
    return a < b ? a : b;
}

// Lines read ahead of the widest box in the column passes.
constexpr int32_t kLookAhead = 8;

template <class L>
struct Steps {
    typename L::V weight[kMaxSteps];
    typename L::V byteWeight[kMaxSteps];
    int32_t enter[kMaxSteps];
    int32_t leave[kMaxSteps];
    int32_t count;
    // The furthest entering input from the output position.
    int32_t furthest;
    // Every weight fits a signed byte and all of them together move a channel's total by less
    // than 2^15: the changes of all steps can be summed in 16 bits before they are widened.
    bool bytes;

    Steps(const BoxStep* steps, int32_t stepCount, int32_t offset, int32_t unit)
        : count(stepCount), furthest(0), bytes(L::kByteSteps)
    {
        int32_t reach = 0;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t w = steps[i].weight;
            weight[i] = L::Weight(w);
            byteWeight[i] = L::ByteWeight(w);
            enter[i] = (steps[i].enter - offset) * unit;
            leave[i] = (steps[i].leave - offset) * unit;
            furthest = steps[i].enter > furthest ? steps[i].enter : furthest;
            bytes = bytes && w >= -127 && w <= 127;
            reach += w < 0 ? -w : w;
        }
        bytes = bytes && reach <= 128;
    }
};

// The totals of one group of pixels += the changes of every step; entering(i) and leaving(i) give
// the step's two inputs.
template <class L, int N, bool Bytes, class Entering, class Leaving>
static inline __attribute__((always_inline)) void Advance(typename L::V& t0, typename L::V& t1, typename L::V& t2,
                                                          typename L::V& t3, const Steps<L>& s, Entering entering,
                                                          Leaving leaving)
{
    const int32_t count = N > 0 ? N : s.count;
    if constexpr (Bytes && L::kByteSteps) {
        typename L::V low, high;
        L::ByteStep(low, high, L::Load(entering(0)), L::Load(leaving(0)), s.byteWeight[0]);
        for (int32_t i = 1; i < count; ++i) {
            typename L::V moreLow, moreHigh;
            L::ByteStep(moreLow, moreHigh, L::Load(entering(i)), L::Load(leaving(i)), s.byteWeight[i]);
            low = L::Add16(low, moreLow);
            high = L::Add16(high, moreHigh);
        }
        L::Widen(t0, t1, t2, t3, low, high);
    } else {
        for (int32_t i = 0; i < count; ++i)
            L::Step(t0, t1, t2, t3, L::Load(entering(i)), L::Load(leaving(i)), s.weight[i]);
    }
}

// ---- Lines through a table (columns) ---------------------------------------------------------

template <class L, int N, bool Wide, bool Bytes>
void ColumnRun(const BoxSumLines& j, const Steps<L>& s, int32_t x0, int32_t x1, int32_t groups, int32_t lastOffset,
               typename L::V* totals)
{
    using V = typename L::V;
    const typename L::Scale scale = L::template MakeScale<Wide>(j.scales[x0]);
    const int32_t count = N > 0 ? N : s.count;
    const uint8_t* entering[kMaxSteps];
    const uint8_t* leaving[kMaxSteps];
    uint8_t* out = j.out + (x0 - j.first) * j.outStep;
    const int32_t lastLine = j.end - 1 + s.furthest;
    for (int32_t x = x0; x < x1; ++x, out += j.outStep) {
        for (int32_t i = 0; i < count; ++i) {
            entering[i] = j.lines[x + s.enter[i]];
            leaving[i] = j.lines[x + s.leave[i]];
        }
        // A line is first read when the widest box reaches it. Lines of an image lie a row apart,
        // and a band of a few columns is too short for the processor to see the stream coming.
        const uint8_t* ahead = j.lines[Smaller(x + s.furthest + kLookAhead, lastLine) - j.lineFirst];
        for (int32_t b = 0; b < 4 * j.pixels; b += 64)
            __builtin_prefetch(ahead + b);
        for (int32_t g = 0; g < groups; ++g) {
            const int32_t offset = Smaller(4 * L::kPixels * g, lastOffset);
            V* t = totals + 4 * g;
            V t0 = L::Load(t), t1 = L::Load(t + 1), t2 = L::Load(t + 2), t3 = L::Load(t + 3);
            Advance<L, N, Bytes>(
                t0, t1, t2, t3, s, [&](int32_t i) { return entering[i] + offset; },
                [&](int32_t i) { return leaving[i] + offset; });
            L::Store(t, t0);
            L::Store(t + 1, t1);
            L::Store(t + 2, t2);
            L::Store(t + 3, t3);
            L::Store(out + offset, L::template Pack<Wide>(t0, t1, t2, t3, scale));
        }
    }
}

template <class L, int N>
void Columns(const BoxSumLines& j)
{
    using V = typename L::V;
    const Steps<L> s(j.steps, j.stepCount, j.lineFirst, 1);
    // Groups of kPixels pixels; the last one ends at the last pixel and may overlap the one before.
    const int32_t groups = (j.pixels + L::kPixels - 1) / L::kPixels;
    const int32_t lastOffset = (j.pixels - L::kPixels) * 4;
    V* totals = reinterpret_cast<V*>(j.totals);
    for (int32_t g = 0; g < 4 * groups; ++g)
        L::Store(totals + g, L::Zero());
    // The totals of output first - 1: inputs first + leave .. first - 1 + enter of every box.
    for (int32_t i = 0; i < s.count; ++i) {
        for (int32_t k = j.first + j.steps[i].leave; k <= j.first - 1 + j.steps[i].enter; ++k) {
            const uint8_t* line = j.lines[k - j.lineFirst];
            for (int32_t g = 0; g < groups; ++g) {
                V* t = totals + 4 * g;
                V t0 = L::Load(t), t1 = L::Load(t + 1), t2 = L::Load(t + 2), t3 = L::Load(t + 3);
                L::Step(t0, t1, t2, t3, L::Load(line + Smaller(4 * L::kPixels * g, lastOffset)), L::Zero(),
                        s.weight[i]);
                L::Store(t, t0);
                L::Store(t + 1, t1);
                L::Store(t + 2, t2);
                L::Store(t + 3, t3);
            }
        }
    }
    for (int32_t x = j.first; x < j.end;) {
        const int32_t next = j.runEnds[x - j.first];
        if (j.scales[x].wide != 0)
            ColumnRun<L, N, true, false>(j, s, x, next, groups, lastOffset, totals);
        else if (s.bytes)
            ColumnRun<L, N, false, true>(j, s, x, next, groups, lastOffset, totals);
        else
            ColumnRun<L, N, false, false>(j, s, x, next, groups, lastOffset, totals);
        x = next;
    }
}

// ---- Strips of eight rows ------------------------------------------------------------------

// Vectors per strip position.
template <class L>
struct StripTotals {
    static constexpr int32_t kGroups = kBoxSumStrip / L::kPixels;
    typename L::V t[kGroups][4];
};

template <class L, int N, bool Wide, bool Bytes>
void StripRun(const BoxSumStrips& j, const Steps<L>& s, int32_t x0, int32_t x1, StripTotals<L>& totals)
{
    using V = typename L::V;
    constexpr int32_t kGroups = StripTotals<L>::kGroups;
    constexpr int32_t kBytes = 4 * kBoxSumStrip;
    const typename L::Scale scale = L::template MakeScale<Wide>(j.scales[x0]);
    const uint8_t* at = j.strip + (x0 - j.lineFirst) * kBytes;
    uint8_t* out = j.turned + (x0 - j.first) * kBytes;
    for (int32_t g = 0; g < kGroups; ++g) {
        V t0 = totals.t[g][0], t1 = totals.t[g][1], t2 = totals.t[g][2], t3 = totals.t[g][3];
        const uint8_t* a = at + 4 * L::kPixels * g;
        uint8_t* o = out + 4 * L::kPixels * g;
        for (int32_t x = x0; x < x1; ++x, a += kBytes, o += kBytes) {
            Advance<L, N, Bytes>(
                t0, t1, t2, t3, s, [&](int32_t i) { return a + s.enter[i]; },
                [&](int32_t i) { return a + s.leave[i]; });
            L::Store(o, L::template Pack<Wide>(t0, t1, t2, t3, scale));
        }
        totals.t[g][0] = t0;
        totals.t[g][1] = t1;
        totals.t[g][2] = t2;
        totals.t[g][3] = t3;
    }
}

template <class L, int N>
void Strips(const BoxSumStrips& j)
{
    using V = typename L::V;
    constexpr int32_t kGroups = StripTotals<L>::kGroups;
    constexpr int32_t kBytes = 4 * kBoxSumStrip;
    const Steps<L> s(j.steps, j.stepCount, 0, kBytes);
    for (int32_t y = j.rowFirst; y < j.rowEnd; y += kBoxSumStrip) {
        const int32_t height = Smaller(kBoxSumStrip, j.rowEnd - y);
        const uint32_t* from[kBoxSumStrip];
        uint32_t* to[kBoxSumStrip];
        for (int32_t q = 0; q < kBoxSumStrip; ++q) {
            // Rows past the end repeat the last one; their results are not written.
            const int32_t row = y + Smaller(q, height - 1);
            from[q] = reinterpret_cast<const uint32_t*>(j.in.base + ptrdiff_t(row) * j.in.rowStep);
            to[q] = reinterpret_cast<uint32_t*>(j.out.base + ptrdiff_t(row) * j.out.rowStep);
        }
        L::TurnIn(from, j.inFirst, j.inCount, j.strip + (j.inFirst - j.lineFirst) * kBytes);
        StripTotals<L> totals;
        for (int32_t g = 0; g < kGroups; ++g)
            for (int p = 0; p < 4; ++p)
                totals.t[g][p] = L::Zero();
        for (int32_t i = 0; i < s.count; ++i) {
            for (int32_t k = j.first + j.steps[i].leave; k <= j.first - 1 + j.steps[i].enter; ++k) {
                const uint8_t* at = j.strip + (k - j.lineFirst) * kBytes;
                for (int32_t g = 0; g < kGroups; ++g) {
                    V* t = totals.t[g];
                    L::Step(t[0], t[1], t[2], t[3], L::Load(at + 4 * L::kPixels * g), L::Zero(), s.weight[i]);
                }
            }
        }
        for (int32_t x = j.first; x < j.end;) {
            const int32_t next = j.runEnds[x - j.first];
            if (j.scales[x].wide != 0)
                StripRun<L, N, true, false>(j, s, x, next, totals);
            else if (s.bytes)
                StripRun<L, N, false, true>(j, s, x, next, totals);
            else
                StripRun<L, N, false, false>(j, s, x, next, totals);
            x = next;
        }
        L::TurnOut(j.turned, j.first, j.end - j.first, to, height);
    }
}

template <class L>
void RunColumns(const BoxSumLines& job)
{
    switch (job.stepCount) {
    case 1: Columns<L, 1>(job); break;
    case 2: Columns<L, 2>(job); break;
    case 3: Columns<L, 3>(job); break;
    default: Columns<L, 0>(job); break;
    }
}

template <class L>
void RunStrips(const BoxSumStrips& job)
{
    switch (job.stepCount) {
    case 1: Strips<L, 1>(job); break;
    case 2: Strips<L, 2>(job); break;
    case 3: Strips<L, 3>(job); break;
    default: Strips<L, 0>(job); break;
    }
}

}  // namespace box_sum_kernels
