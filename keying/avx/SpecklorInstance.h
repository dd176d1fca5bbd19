// Specklor: grain removal as an AVX instance. The backing level comes from the backing colour
// parameter each frame, the filter area from a per-pixel level, and the same filter cascade as
// the Premiere build runs over the host's rectangle; every output pixel ends opaque.
#pragma once
#include "keying/avx/AvxInstanceBase.h"
#include "keying/avx/PluginModel.h"

#include <vector>

namespace keying {
namespace avx {
namespace specklor {

struct AvxParamBlock {
    double backing[3];   // red, green, blue on 0..1
    int32_t view;        // 0 Foreground, 1 Filter Area, 2 Filtered Foreground
    double matteDensity;
    double blackGloss;
    double screenArea;
    uint8_t ccir;
};

class PluginInstance : public AvxInstanceBase {
public:
    PluginInstance();
    ~PluginInstance() override;
    bool ProcessFrame(const avxRect* rect) override;
    bool DefineParameters() override;

    AvxParamBlock params;

private:
    // Flags (alpha 255 in the filter area) of the rectangle into the staging picture; the
    // filter-area view is drawn into the output instead when asked.
    bool MattePass(const avxRect& rect, bool viewOnly);
    bool FilterPass(const avxRect& rect);

    std::vector<uint8_t> mSource;   // the rectangle of the input, packed
    std::vector<uint8_t> mStaging;  // flags in alpha, filtered colours
};

extern const AvxPluginDescription kDescription;

}  // namespace specklor
}  // namespace avx
}  // namespace keying
