// "Scatterize" (catalogue number 37): trades every pixel of the image with one at a random
// distance (any direction, along one direction, or toward and away from a centre), optionally
// blends the result with the unscattered image by an apply mode, and limits it to the pixels
// the filter's chooser selects.
#pragma once
#include "engine/BaseFilter.h"

class ScatterFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override;
    int16_t GetParamPagesID() override { return 3049; }
};
