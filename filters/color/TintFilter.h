// Tint (12): the image recoloured from one input channel through a ramp from Black (122) to White
// (123), repeated Loops (124, x 0.1) times over the input range. Settings: 10002 "Channels" (as
// Levels/Gamma, without Alpha), 10003 "Color Loop" (0 Back/Forth, 1 Jump), 10004 "Input Channels"
// (0 Luminance, 1 Red, 2 Green, 3 Blue, 4 to 7 their inverses). Parameter: Mix 116.
#pragma once
#include "engine/BaseFilter.h"
#include "imaging/FilterGeneralSettings.h"

class TintFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override;
    int16_t GetParamPagesID() override { return 3013; }
};

// Colours are 32-bit colour values, bytes blue, green, red like a pixel.
void TintRender(Host* host, PixWorld* source, PixWorld* destination, PixWorld* choiceImage,
                FilterGeneralSettings settings, float mix, uint32_t black, uint32_t white, float loops,
                uint8_t colorLoop, uint8_t inputChannel, uint8_t channels, uint8_t fieldRendering);

// Shared by Tint and Tritone: the settings, the copy a partial channel choice restores from, and
// the kernel call.
namespace tone_filters {
enum : uint32_t { kChannelsSetting = 10002, kColorLoopSetting = 10003, kInputSetting = 10004 };
enum : int32_t { kBlackParam = 122, kWhiteParam = 123, kLoopsParam = 124, kMiddleParam = 125, kMidpointParam = 126 };
}  // namespace tone_filters
