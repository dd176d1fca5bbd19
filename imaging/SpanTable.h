// Whole-image weights of a pixel chooser, computed once so that rows can be read many times and
// from several threads. Read-only once built.
#pragma once
#include <cstdint>

struct SpanTable {
    int32_t* data;       // rows x stride weights 0..256; row r starts at data + r * stride
    uint8_t* rowFlags;   // 1 when the row's span is set
    int32_t* rowStart;   // first column of the span
    int32_t* rowEnd;     // column after the last of the span
    int32_t rows;
    int32_t stride;      // entries per row (the chooser's width)
    uint8_t fieldRows;
    uint8_t ok;          // all four arrays exist
    uint8_t filled;      // every row was given the full span

    // ok is false when an array could not be allocated; such a table must not be filled.
    SpanTable(int32_t rows, int32_t columns, uint8_t fieldRows, uint8_t filled);
    ~SpanTable();

    const int32_t* Row(int32_t r) const { return data + r * stride; }
    int32_t* Row(int32_t r) { return data + r * stride; }

    SpanTable(const SpanTable&) = delete;
    SpanTable& operator=(const SpanTable&) = delete;
};
