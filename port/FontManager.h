// Font numbers of the Toolbox: there is one font family, the system's.
#pragma once
#include "port/MacTypes.h"

// Every name gives the system font's number.
void GetFNum(ConstStr255Param name, int16_t* fontNumber);
int16_t GetSysFont();  // 0
int16_t GetAppFont();  // 1
