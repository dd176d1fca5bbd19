// The ripple render: the fixed ripple support computes the surface tables, the ripple process fills
// the coordinate map and the light map from them, and a distortion process resamples the source
// through the map into the target and applies the light.
#pragma once
#include <cstdint>

class Host;
class PixWorld;
struct RippleParams;

// Renders the target from the source (same size). params' fractions are rescaled to pixels in
// place; quality 1 draft, 2 best; field 1 when the host renders one video field. Choosers and the
// weight map are not supported (no caller has them): pass none.
void RenderRippleFilter(Host* host, PixWorld* source, PixWorld* target, RippleParams* params, uint8_t quality,
                        uint8_t field, const void* choosers = nullptr, int32_t chooserCount = 0,
                        const void* weightMap = nullptr);
