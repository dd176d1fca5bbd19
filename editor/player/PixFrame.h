// A cached display image and the frame it shows; -1 marks a free slot.
#pragma once
#include "imaging/PixWorld.h"
#include <cstdint>

class PixFrame : public PixWorld {
public:
    int32_t frame = -1;
};
