// What the three AVX instances share: the images of the current frame, the abort question after
// each row, the parameter declarations and the two copy passes. Every pass walks the rectangle
// row by row, top to bottom, and stops (answering false) when the host asks to abort.
#pragma once
#include "sdk/avx/avxInstance_v1.h"

#include <cstdint>
#include <new>

namespace keying {
namespace avx {

// A row of an image inside the rectangle: its first pixel and the step to the next.
struct ImageRow {
    uint8_t* pixel;
    int32_t step;
};

class AvxInstanceBase : public avxInstance_v1 {
public:
    bool IsReady() override { return true; }

protected:
    // Parameter declarations: a top-level group, then parameters added to the last group.
    void Group(const char* name, const char* id);
    void Number(const char* name, const char* id, double* field, double minimum = 0, double maximum = 100);
    void List(const char* name, const char* id, int32_t* field, const char* const* items);
    void Boolean(const char* name, const char* id, uint8_t* field);
    void Colour(const char* name, const char* id, double* field);

    // Rows of the current frame's images; false (after nothing was done) when an image or a row
    // is missing.
    bool RowOf(avxImage* image, int32_t x, int32_t y, ImageRow& row);
    // True when the host asks to stop.
    bool AbortRequested() { return Aborted(); }
    avxImage* Input(int32_t index) { return GetInput(index); }
    avxImage* Output() { return GetOutput(0); }

    // The four bytes of every pixel of an input copied to the output.
    bool CopyPass(int32_t input, const avxRect& rect);

private:
    avxParameter* mGroup = nullptr;
};

// A double parameter as the host left it, limited to its declared range (a value that is not
// a number gives the fallback).
double Limited(double value, double minimum, double maximum, double fallback);

// Dominant channel (red 0, green 1, blue 2) of a backing colour: ties go to red.
int DominantChannel(const double colour[3]);

// The description's factory for an instance class; null when there is no memory.
template <typename Instance>
avxInstance_v1* NewInstanceOf()
{
    return new (std::nothrow) Instance;
}

// Backing colour components as 8-bit levels: c x 255, or with video levels c x 219 + 16.5 on
// the scale of the pixels (16 taken off, as from every pixel component).
int BackingLevel(double component, bool ccir);

}  // namespace avx
}  // namespace keying
