/*
 * Computes one grey level and repeats it in all three channels; an index without a case keeps
 * zero.
 */
#include "framework/UGAColorRamp.h"

RGBColor UGAColorRamp::GetColor(int16_t index)
{
    uint16_t grey = 0;
    if (index >= 0 && index <= 11)
        grey = uint16_t(0xFFFF - index * 0x1111);
    else if (index == 12)
        grey = 0x2222;
    else if (index == 14)
        grey = 0x3333;
    else if (index == 15)
        grey = 0x1111;
    return RGBColor{grey, grey, grey};
}
