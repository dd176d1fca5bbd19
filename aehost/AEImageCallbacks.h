// The image callbacks: sampling, blending, copying, filling and iterating over the plug-in's worlds,
// viewed as engine images laid over its pixels (bytes alpha, red, green, blue), and worlds of the
// plug-in's own. A world whose fields do not describe a usable image is refused with 512.
#pragma once
#include "sdk/aefx/AEPluginInterface.h"

PF_Err PF_CALL AESubpixelSample(PF_ProgPtr ref, PF_Fixed x, PF_Fixed y, const PF_SampPB* params, PF_Pixel* out);
PF_Err PF_CALL AEAreaSample(PF_ProgPtr ref, PF_Fixed x, PF_Fixed y, const PF_SampPB* params, PF_Pixel* out);
PF_Err PF_CALL AEBlend(PF_ProgPtr ref, const PF_EffectWorld* src1, const PF_EffectWorld* src2, PF_Fixed ratio,
                       PF_EffectWorld* dst);
PF_Err PF_CALL AECopy(PF_ProgPtr ref, PF_EffectWorld* src, PF_EffectWorld* dst, PF_Rect* srcRect, PF_Rect* dstRect);
PF_Err PF_CALL AEFill(PF_ProgPtr ref, const PF_Pixel* colour, const PF_Rect* rect, PF_EffectWorld* world);
PF_Err PF_CALL AEIterate(PF_InData* in, int32_t base, int32_t final, PF_EffectWorld* src, const PF_Rect* area,
                         void* refcon, PF_IteratePixelFunc fn, PF_EffectWorld* dst);
PF_Err PF_CALL AENewWorld(PF_ProgPtr ref, int32_t width, int32_t height, int32_t flags, PF_EffectWorld* world);
PF_Err PF_CALL AEDisposeWorld(PF_ProgPtr ref, PF_EffectWorld* world);
