// The inner loops of the box-sum passes (BoxSumPass), built once per lane width: four pixels of
// SSE2 and eight of AVX2. Internal to BoxSumPass.
#pragma once
#include "imaging/BoxSumPass.h"

#include <cstddef>
#include <cstdint>

// A run of lines read through a table: columns of an image, a row of pixels at a time.
struct BoxSumLines {
    // lines[k - lineFirst]: the first pixel of input line k; a line of zeros where k lies outside.
    const uint8_t* const* lines;
    int32_t lineFirst;
    // Pixels across every line, at least the lane count.
    int32_t pixels;
    // Output position x goes to out + (x - first) x outStep.
    uint8_t* out;
    ptrdiff_t outStep;
    const BoxStep* steps;
    int32_t stepCount;
    // Indexed by output position.
    const OutputScale* scales;
    int32_t first;
    int32_t end;
    // runEnds[x - first]: the first position after x whose scale differs from x's (or end).
    const int32_t* runEnds;
    // Four int32 per pixel, rounded up to a whole number of eight-pixel groups.
    int32_t* totals;
};

// Rows of an image, eight at a time turned on their side: every position of the strip holds the
// pixels of one column of the eight rows.
struct BoxSumStrips {
    BoxSumImage in;
    BoxSumImage out;
    int32_t rowFirst;
    int32_t rowEnd;
    // Strip position p holds input column lineFirst + p; the columns from inFirst to inFirst +
    // inCount - 1 are turned in from the rows, every other position is zero.
    uint8_t* strip;
    int32_t lineFirst;
    int32_t inFirst;
    int32_t inCount;
    // Outputs first .. end - 1 before they are turned back into the rows.
    uint8_t* turned;
    const BoxStep* steps;
    int32_t stepCount;
    const OutputScale* scales;
    int32_t first;
    int32_t end;
    const int32_t* runEnds;
};

// Pixels of a strip position.
constexpr int32_t kBoxSumStrip = 8;

void RunBoxSumLinesSse2(const BoxSumLines& job);
void RunBoxSumStripsSse2(const BoxSumStrips& job);
// Built with AVX2 enabled: call only where the processor has it. Lines need pixels >= 8.
void RunBoxSumLinesAvx2(const BoxSumLines& job);
void RunBoxSumStripsAvx2(const BoxSumStrips& job);
