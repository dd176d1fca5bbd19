/*
 * Gives fixed font numbers; the name asked for does not matter.
 */
#include "port/FontManager.h"

void GetFNum(ConstStr255Param, int16_t* fontNumber)
{
    *fontNumber = GetSysFont();
}

int16_t GetSysFont()
{
    return 0;
}

int16_t GetAppFont()
{
    return 1;
}
