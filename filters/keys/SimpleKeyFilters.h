// The simple keys: one pass over the whole image comparing each pixel with one colour.
// RGB Difference Key (20), Luma Key (21) and Luma Darker Key (22) write a hard matte (alpha 0 or
// 255; setting 10000 "Invert Key" swaps them) from Color 59 and, for the first two, Similarity 58.
// Premultiplied Alpha (23) takes the background colour 146 back out of semi-transparent pixels.
#pragma once
#include "engine/BaseFilter.h"

class RGBDifferenceKeyFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override;
    int16_t GetParamPagesID() override { return 3022; }
};

class LumaKeyFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override;
    int16_t GetParamPagesID() override { return 3023; }
};

class LumaDarkerKeyFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override;
    int16_t GetParamPagesID() override { return 3024; }
};

class PremultAlphaKeyFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override;
    int16_t GetParamPagesID() override { return 3025; }
};
