// Edge Bevel (1), the distortion filter of the catalogue kept in this folder; its render is not built
// yet: it leaves its image as it is. Ripple (4), Wave (5) and Bulge (6) live with the code they drive
// and are put into the catalogue at load (SetFilterRowCreator).
#pragma once
#include "engine/BaseFilter.h"

class BevelFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override {}
    int16_t GetParamPagesID() override { return 3000; }
};
