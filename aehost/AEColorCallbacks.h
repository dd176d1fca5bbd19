// The colour record: conversions of one pixel between RGB, HLS and YIQ, and measures of it. Pure
// functions of their arguments; the alpha byte is never read or written. YIQ numbers are on the
// 0 to 255 scale of the channels, in both directions.
#pragma once
#include "sdk/aefx/AEPluginInterface.h"

PF_Err PF_CALL AERGBtoHLS(PF_ProgPtr ref, PF_Pixel* rgb, PF_Fixed* hls);
PF_Err PF_CALL AEHLStoRGB(PF_ProgPtr ref, PF_Fixed* hls, PF_Pixel* rgb);
PF_Err PF_CALL AERGBtoYIQ(PF_ProgPtr ref, PF_Pixel* rgb, PF_Fixed* yiq);
PF_Err PF_CALL AEYIQtoRGB(PF_ProgPtr ref, PF_Fixed* yiq, PF_Pixel* rgb);
PF_Err PF_CALL AELuminance(PF_ProgPtr ref, PF_Pixel* rgb, int32_t* out);
PF_Err PF_CALL AEHue(PF_ProgPtr ref, PF_Pixel* rgb, int32_t* out);
PF_Err PF_CALL AELightness(PF_ProgPtr ref, PF_Pixel* rgb, int32_t* out);
PF_Err PF_CALL AESaturation(PF_ProgPtr ref, PF_Pixel* rgb, int32_t* out);
