// Voskar: the compositing keyer as an AVX instance, in double precision without tables, the
// matte as a fraction 0..1, the parameters as the host draws them.
#pragma once
#include "keying/avx/AvxInstanceBase.h"
#include "keying/avx/PluginModel.h"

namespace keying {
namespace avx {
namespace voskar {

// Master, red, green, blue of a four-slider group.
enum { kMaster, kRed, kGreen, kBlue };

struct AvxParamBlock {
    double backing[3];  // red, green, blue on 0..1
    int32_t view;       // 0 Foreground, 1 Matte, 2 Background, 3 Composite
    double matteDensity, redDensity, greenDensity, blueDensity;
    double blackGloss, blackGloss2, cleanUp, cleanUpBalance, shadowNoise, bgLevelBalance, matteSizing;
    double whiteBalance, grayBalance, blackBalance, gate13, gate2;
    double veil[4];
    double fgLevel[4], fgGamma[4], fgBlack[4];
    double bgLevel[4], bgGamma[4], bgBlack[4];
    double fgSaturation, bgSaturation;
    uint8_t ccir;
    double cropTop, cropBottom, cropLeft, cropRight;
};

class PluginInstance : public AvxInstanceBase {
public:
    PluginInstance();
    ~PluginInstance() override;
    bool ProcessFrame(const avxRect* rect) override;
    bool DefineParameters() override;

    AvxParamBlock params;

private:
    bool KeyPass(const avxRect& rect, bool matteOnly);
};

extern const AvxPluginDescription kDescription;

}  // namespace voskar
}  // namespace avx
}  // namespace keying
