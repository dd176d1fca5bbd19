/*
 * Turns an angle into whole-cell steps and walks a grid with them, one index a call. The
 * constructor fixes the axes, the start corner, the slope and the restart point. It leaves the
 * walk position at zero, not at the start corner, so Start, Seek or Reset must come before the
 * first Next.
 */
#include "particles/SweepOrder.h"

#include <cmath>

SweepOrder::SweepOrder(int32_t columns, int32_t rows, float angle)
{
    total = columns * rows;
    const double t = double(angle) + 1.570796326795;
    double c = std::cos(t);
    if (std::fabs(c) < 1e-17)
        c = 1e-17;
    double s = std::sin(t);
    double r = std::fabs(s / c);
    steep = r >= 1.0 ? 1 : 0;
    if (steep) {
        spanB = columns;
        spanA = rows;
        if ((s > 0.0 && c > 0.0) || (s < 0.0 && c < 0.0)) {
            s = -s;
            c = -c;
        }
    } else {
        spanB = rows;
        spanA = columns;
        if (r < 1e-17)
            r = 1e-17;
        r = 1.0 / r;
    }
    startA = s > 0.0 ? 0 : spanA - 1;
    startB = c > 0.0 ? spanB - 1 : 0;
    endB = startB == 0 ? spanB - 1 : 0;
    stepB = startB == 0 ? 1 : -1;
    stepA = startA == 0 ? 1 : -1;
    // Rounded half away from zero (r is positive), then kept to 1 .. spanA before it is narrowed.
    double rounded = std::floor(r + 0.5);
    if (rounded > double(spanA))
        rounded = double(spanA);
    slope = int32_t(rounded);
    if (slope < 1)
        slope = 1;
    // Lines after the first set start on cells whose predecessor lies outside the grid, so no cell
    // is skipped or met twice. With spanA 5 and slope -2, restartA is 3: cells 3 and 4 would
    // follow 5 and 6.
    if (stepA == 1) {
        slope = -slope;
        restartA = spanA + slope;
        if (restartA < 0)
            restartA = 0;
    } else {
        restartA = slope - 1;
    }
}

void SweepOrder::Reset()
{
    counter = 0;
    lineA = curA = startA;
    lineB = curB = startB;
}

int32_t SweepOrder::Start()
{
    Reset();
    return Next();
}

int32_t SweepOrder::Seek(int32_t n)
{
    // Costs n steps; a refused n has still restarted the walk.
    int32_t index = Start();
    if (n < 0 || n >= total)
        return -1;
    for (int32_t i = 0; i < n; ++i)
        index = Next();
    return index;
}

int32_t SweepOrder::Next()
{
    if (counter >= total)
        return -1;
    const int32_t index = steep ? curA * spanB + curB : curB * spanA + curA;
    const int32_t nextA = curA + slope;
    if (curB == endB || nextA < 0 || nextA >= spanA) {
        lineA += stepA;
        if (lineA < 0 || lineA >= spanA) {
            lineA = restartA;
            lineB += stepB;
        }
        curA = lineA;
        curB = lineB;
    } else {
        curA = nextA;
        curB += stepB;
    }
    ++counter;
    return index;
}
