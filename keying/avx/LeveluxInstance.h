// Levelux: backing correction as an AVX instance, in double precision: the foreground's excess
// over the reference frame's, times the backing minus the reference, added to the foreground.
#pragma once
#include "keying/avx/AvxInstanceBase.h"
#include "keying/avx/PluginModel.h"

namespace keying {
namespace avx {
namespace levelux {

struct AvxParamBlock {
    double backing[3];  // red, green, blue on 0..1
    int32_t view;       // 0 Foreground, 1 Matte, 2 Reference Frame, 3 Corrected Foreground
    double matteDensity;
    double blackGloss;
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
    // The correction (or, for the matte view, the matte) over the rectangle.
    bool CorrectionPass(const avxRect& rect, bool matteView);
};

extern const AvxPluginDescription kDescription;

}  // namespace levelux
}  // namespace avx
}  // namespace keying
