// The tone step of Color Correction: red, green and blue of the chosen pixels through the tone
// curve of gain, contrast, output black and output white (the engine's BuildToneCurve), mixed
// with the unfiltered image. Alpha never changes.
#pragma once
#include "imaging/FilterGeneralSettings.h"
#include <cstdint>

class Host;
class PixWorld;

void ApplyToneCurve(Host* host, PixWorld* source, PixWorld* destination, PixWorld* choiceImage,
                    FilterGeneralSettings settings, float mix, float gain, float contrast, float outputBlack,
                    float outputWhite, uint8_t fieldRendering);
