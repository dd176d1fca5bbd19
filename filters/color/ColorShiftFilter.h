// Shift Channels (16): each of red, green, blue and alpha rebuilt from a channel source of the
// unfiltered pixel (settings 10002 Red From, 10003 Green From, 10004 Blue From, 10005 Alpha From;
// the fifteen sources of the row combiner). Parameter: Mix 116.
#pragma once
#include "engine/BaseFilter.h"
#include "imaging/FilterGeneralSettings.h"

class ColorShiftFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    // Each channel from itself, so a fresh filter changes nothing.
    void ResetParams() override
    {
        BaseFilter::ResetParams();
        mParams.Insert(10002, 0);
        mParams.Insert(10003, 1);
        mParams.Insert(10004, 2);
        mParams.Insert(10005, 3);
    }
    void Render() override;
    int16_t GetParamPagesID() override { return 3017; }
};

// In place is fine: every row is shifted from its own unfiltered pixels before it is written.
void ColorShiftRender(Host* host, PixWorld* source, PixWorld* destination, FilterGeneralSettings settings, float mix,
                      uint8_t redFrom, uint8_t greenFrom, uint8_t blueFrom, uint8_t alphaFrom, uint8_t fieldRendering);
