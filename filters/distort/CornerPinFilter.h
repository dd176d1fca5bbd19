// Corner Pin: maps the image onto four animated corner positions (fractions of the image), leaving
// transparent black outside. No catalogue number makes one.
#pragma once
#include "engine/BaseFilter.h"

class CornerPinFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override;
};
