// An order that visits every cell of a grid once, line by line along a direction, so that the
// visit sweeps across the grid like a front: the release order of the particles. Along a line B
// moves one cell a step and A by `slope` cells; successive lines start one cell further along A.
// The walk position lives in the object: a traversal on another thread walks its own copy. The
// current cell is held in 32 bits, so a grid of any size the particle map allows walks whole.
#pragma once
#include <cstdint>

class SweepOrder {
public:
    // Angle in radians.
    SweepOrder(int32_t columns, int32_t rows, float angle);

    void Reset();
    // Reset, then Next.
    int32_t Start();
    // The index of cell n of the walk, leaving the walk so that Next gives cell n + 1; -1 when
    // n < 0 or n >= total.
    int32_t Seek(int32_t n);
    // The index (row x columns + column) of the current cell, then one step; -1 once every cell
    // has been handed out.
    int32_t Next();

    int32_t restartA = 0;
    int32_t curA = 0, curB = 0;
    int32_t lineB = 0, lineA = 0;
    int32_t startA = 0, startB = 0;
    int32_t endB = 0;
    uint8_t steep = 0;
    int32_t stepB = 1, stepA = 1;
    int32_t slope = 1;
    int32_t spanB = 0, spanA = 0;
    int32_t counter = 0;
    int32_t total = 0;
};
